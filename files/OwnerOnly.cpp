/*
 * Modes are set by a separate chmod, since a mode given at creation passes through the umask and
 * does not touch what already exists.
 */
#include "files/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

bool makeOwnerOnlyFolder(const QString& path) {
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) return false;
    return chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

bool makeOwnerOnlyFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // No O_TRUNC, so an existing file keeps its bytes; O_NOFOLLOW turns down a link.
    const int file = open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (file < 0) return false;
    const bool changed = fchmod(file, S_IRUSR | S_IWUSR) == 0;
    close(file);
    return changed;
}

}  // namespace qel
