/*
 * Reads and writes zip packages through libzip, turning its failures into FormatError. The reader
 * checks the entry count and names once, on opening, then inflates entries on request against a
 * running total that lasts as long as the object. The writer only queues entries, each backed by a
 * staged file, and libzip reads those files when close() builds the package. So the staging folder
 * must outlive close(), and add() may not follow it, since the archive handle is gone by then.
 */
#include "formats/ZipArchive.h"

#include "formats/Formats.h"

#include <QFile>
#include <QStringList>

#include <zip.h>

namespace qel::formats {

std::optional<QString> packageName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return std::nullopt;
    // The parts act as a stack that ".." pops: "a/c/../b" goes a, a c, a, a b and gives "a/b". A
    // ".." on an empty stack would climb out, and "a/.." ends with nothing left to name; both give
    // none.
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty()) return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

ZipReader::ZipReader(const QString& path) : FPath(path) {
    int error = 0;
    FZip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!FZip) {
        zip_error_t zipError;
        // With no archive open there is no handle to ask for the message, so the code is turned
        // into text through an error object, and the text is copied before that object is freed.
        zip_error_init_with_code(&zipError, error);
        const QString message = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        throw FormatError(path, 0, QStringLiteral("not a readable zip package: %1").arg(message));
    }
    const zip_int64_t count = zip_get_num_entries(FZip, 0);
    if (count > CountLimit) {
        // A destructor does not run for an object whose constructor throws, so the archive is
        // released by hand here and below.
        zip_discard(FZip);
        throw FormatError(path, 0, QStringLiteral("more than %1 entries").arg(CountLimit));
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(FZip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString entry = name ? QString::fromUtf8(name) : QString();
        if (!packageName(entry) && !entry.endsWith(QLatin1Char('/'))) {
            zip_discard(FZip);
            throw FormatError(path, 0, QStringLiteral("the entry \"%1\" would lie outside the package").arg(entry));
        }
    }
}

ZipReader::~ZipReader() {
    if (FZip) zip_discard(FZip);
}

std::optional<QByteArray> ZipReader::read(const QString& name) {
    // The name is looked up as given, without passing through packageName().
    const zip_int64_t index = zip_name_locate(FZip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0) return std::nullopt;
    zip_file_t* file = zip_fopen_index(FZip, zip_uint64_t(index), 0);
    if (!file)
        throw FormatError(
            FPath, 0,
            QStringLiteral("cannot read the entry \"%1\": %2").arg(name, QString::fromUtf8(zip_strerror(FZip))));
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            const QString message = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw FormatError(FPath, 0, QStringLiteral("cannot read the entry \"%1\": %2").arg(name, message));
        }
        if (got == 0) break;
        bytes.append(buffer, qsizetype(got));
        // FTotal is never reset, so an entry read twice counts twice towards TotalLimit.
        FTotal += got;
        // Checked after each piece of at most 64 KB, so a huge entry is stopped soon after it
        // crosses a limit. An entry of exactly EntryLimit bytes still passes.
        if (bytes.size() > EntryLimit || FTotal > TotalLimit) {
            zip_fclose(file);
            throw FormatError(
                FPath, 0,
                bytes.size() > EntryLimit
                    ? QStringLiteral("the entry \"%1\" unpacks to more than %2 MB")
                          .arg(name, QString::number(EntryLimit / (1024 * 1024)))
                    : QStringLiteral("the package unpacks to more than %1 MB").arg(TotalLimit / (1024 * 1024)));
        }
    }
    zip_fclose(file);
    return bytes;
}

ZipWriter::ZipWriter(const QString& path) : FPath(path) {
    int error = 0;
    FZip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!FZip) throw FormatError(path, 0, QStringLiteral("cannot write the package"));
    if (!FStaging.isValid())
        throw FormatError(path, 0, QStringLiteral("cannot make a staging folder: %1").arg(FStaging.errorString()));
}

ZipWriter::~ZipWriter() {
    // Reached with an open archive when close() was not called or failed: the queued entries are
    // dropped unwritten. The staging folder, a member, is removed only after this body has run.
    if (FZip) zip_discard(FZip);
}

void ZipWriter::add(const QString& name, const QByteArray& bytes) {
    // Entries wait in files until the package is written, so that a large export
    // is not held in memory.
    const QString staged = FStaging.filePath(QString::number(FCount++));
    QFile file(staged);
    // The flush matters: a full disk may show only when buffered bytes are written out.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw FormatError(FPath, 0, QStringLiteral("cannot stage \"%1\": %2").arg(name, file.errorString()));
    file.close();
    // Start 0 and length -1 mean the whole file.
    zip_source_t* source = zip_source_file(FZip, QFile::encodeName(staged).constData(), 0, -1);
    if (!source)
        throw FormatError(FPath, 0,
                          QStringLiteral("cannot add \"%1\": %2").arg(name, QString::fromUtf8(zip_strerror(FZip))));
    // A second entry of the same name replaces the first.
    if (zip_file_add(FZip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // The archive owns the source only once the add succeeds; until then it must be freed
        // here.
        zip_source_free(source);
        throw FormatError(FPath, 0,
                          QStringLiteral("cannot add \"%1\": %2").arg(name, QString::fromUtf8(zip_strerror(FZip))));
    }
}

void ZipWriter::close() {
    if (zip_close(FZip) < 0)
        throw FormatError(FPath, 0,
                          QStringLiteral("cannot write the package: %1").arg(QString::fromUtf8(zip_strerror(FZip))));
    // A successful zip_close() has freed the handle, so the destructor must not discard it. After
    // a failure it is still open and the destructor releases it.
    FZip = nullptr;
}

}  // namespace qel::formats
