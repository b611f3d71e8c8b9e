#include "files/PageFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

namespace {

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Refuses a target that renaming over would be wrong for (a directory) or that
// is not a file at all (FIFO, device, socket). It is looked at, never opened.
int checkTarget(int directory, const QByteArray& name) {
    struct stat info {};
    if (fstatat(directory, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return 0;
    return -1;
}

}  // namespace

PageFile::PageFile(const QString& path, Sync sync) : FPath(path), FSync(sync) {
    const QFileInfo info(path);
    FName = QFile::encodeName(info.fileName());
    if (FName.isEmpty() || FName == "." || FName == "..")
        throw PageFileError(QStringLiteral("Cannot write the file %1: it names no file").arg(path));

    // The directory may be reached through links; the file's own name may not.
    FDirectory = open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDirectory < 0) fail(QStringLiteral("write"), errno);
    if (const int refused = checkTarget(FDirectory, FName)) fail(QStringLiteral("write"), refused);

    for (int attempt = 0; FFile < 0; ++attempt) {
        FTemporaryName = '.' + FName + '.' +
                         QByteArray::number(QRandomGenerator::global()->generate64(), 36).rightJustified(13, '0');
        FFile = openat(FDirectory, FTemporaryName.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (FFile < 0 && (errno != EEXIST || attempt == 100)) {
            FTemporaryName.clear();
            fail(QStringLiteral("write"), errno);
        }
    }
    // The mode given at creation passes through the umask, which can only take
    // permissions away; set it exactly all the same.
    if (fchmod(FFile, S_IRUSR | S_IWUSR) != 0 || flock(FFile, LOCK_EX | LOCK_NB) != 0)
        fail(QStringLiteral("write"), errno);
}

PageFile::~PageFile() {
    discard();
}

void PageFile::discard() noexcept {
    if (FFile >= 0) close(FFile);
    if (!FTemporaryName.isEmpty()) unlinkat(FDirectory, FTemporaryName.constData(), 0);
    if (FDirectory >= 0) close(FDirectory);
    FFile = FDirectory = -1;
    FTemporaryName.clear();
}

void PageFile::fail(const QString& what, int error) {
    discard();
    const QString reason = error < 0 ? QStringLiteral("it is not a regular file") : reasonOf(error);
    throw PageFileError(QStringLiteral("Cannot %1 the file %2: %3").arg(what, FPath, reason));
}

void PageFile::write(const char* bytes, qint64 count) {
    if (FFile < 0) throw PageFileError(QStringLiteral("Cannot write the file %1: it is already closed").arg(FPath));
    while (count > 0) {
        const ssize_t written = ::write(FFile, bytes, size_t(count));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(QStringLiteral("write"), written < 0 ? errno : ENOSPC);
        bytes += written;
        count -= written;
    }
}

void PageFile::finish() {
    if (FFile < 0) throw PageFileError(QStringLiteral("Cannot write the file %1: it is already closed").arg(FPath));
    if (FSync == Sync::ToDisk && fsync(FFile) != 0) fail(QStringLiteral("write"), errno);
    // Some file systems report a full disk only when the file is closed.
    const int closed = close(FFile);
    FFile = -1;
    if (closed != 0) fail(QStringLiteral("write"), errno);
    // Looked at again: something may have been put there meanwhile.
    if (const int refused = checkTarget(FDirectory, FName)) fail(QStringLiteral("replace"), refused);
    if (renameat(FDirectory, FTemporaryName.constData(), FDirectory, FName.constData()) != 0)
        fail(QStringLiteral("replace"), errno);
    FTemporaryName.clear();
    if (FSync == Sync::ToDisk && fsync(FDirectory) != 0) fail(QStringLiteral("write"), errno);
    discard();
}
