/*
 * Writes a page through one QFile; each failing step goes to fail(), which closes the file and
 * throws.
 */
#include "PageFile.h"

PageFile::PageFile(const QString& path) : FFile(path)
{
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(FFile.errorString());
}

void PageFile::fail(const QString& reason)
{
    const QString path = FFile.fileName();
    FFile.close();
    throw PageFileError(QStringLiteral("Cannot write the page file %1: %2").arg(path, reason));
}

void PageFile::write(const char* bytes, qint64 count)
{
    if (count > 0 && FFile.write(bytes, count) != count)
        fail(FFile.errorString());
}

void PageFile::finish()
{
    if (!FFile.flush())
        fail(FFile.errorString());
    FFile.close();
    // close() can fail as well, so the error is looked at once more after it.
    if (FFile.error() != QFileDevice::NoError)
        fail(FFile.errorString());
}
