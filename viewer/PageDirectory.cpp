#include "viewer/PageDirectory.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writable(const QString& directory) {
    return access(QFile::encodeName(directory).constData(), W_OK | X_OK) == 0;
}

// Makes `path` (and what is missing above it) and checks that it is a real
// directory of this user that no one else can enter. Returns the problem, or
// an empty text.
QString makePrivateDirectory(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        if (errno != ENOENT || !QDir().mkpath(QFileInfo(path).path()) || mkdir(name.constData(), 0700) != 0)
            return reasonOf(errno);
    }
    struct stat info {};
    if (lstat(name.constData(), &info) != 0) return reasonOf(errno);
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("it is not a directory");
    if (info.st_uid != geteuid()) return QStringLiteral("it belongs to another user");
    if ((info.st_mode & 077) != 0 && chmod(name.constData(), 0700) != 0) return reasonOf(errno);
    return QString();
}

QString userCacheDirectory(const QProcessEnvironment& environment) {
    const QString cache = environment.value(QStringLiteral("XDG_CACHE_HOME"));
    if (QDir::isAbsolutePath(cache)) return cache;
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    return home + QStringLiteral("/.cache");
}

}  // namespace

PageDirectoryChoice choosePageDirectory(const QString& programDir, const QProcessEnvironment& environment) {
    if (writable(programDir)) return {programDir, QString()};

    QStringList candidates;
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        candidates << runtime + QStringLiteral("/qel-viewer");
    candidates << userCacheDirectory(environment) + QStringLiteral("/qel-viewer/pages");

    QStringList problems;
    for (const QString& candidate : candidates) {
        const QString problem = makePrivateDirectory(candidate);
        if (problem.isEmpty())
            return {candidate, QStringLiteral("Pages are written to %1 (the program's directory %2 cannot be written).")
                                   .arg(candidate, programDir)};
        problems << QStringLiteral("%1: %2").arg(candidate, problem);
    }
    // Nowhere better: each display then says why its page cannot be written.
    return {programDir, QStringLiteral("The program's directory %1 cannot be written, nor a private one (%2).")
                            .arg(programDir, problems.join(QStringLiteral("; ")))};
}

QString pageFilePath(const QString& directory, const QString& fileName) {
    QString path = directory;
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    if (!path.endsWith('/')) path += '/';
    return path + fileName;
}
