#include "viewer/panes/PageDirectory.h"

#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

using namespace qel;
using namespace qel::settings;

namespace qel::viewer {

namespace {

const QString WindowDirectoryPrefix = QStringLiteral("qel-pages-");
// Hidden, so that no page may read it (PageGuard).
const QByteArray LockFileName = QByteArrayLiteral(".lock");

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
    if (!S_ISDIR(info.st_mode)) return QCoreApplication::translate("PageDirectory", "it is not a directory");
    if (info.st_uid != geteuid()) return QCoreApplication::translate("PageDirectory", "it belongs to another user");
    if ((info.st_mode & 077) != 0 && chmod(name.constData(), 0700) != 0) return reasonOf(errno);
    return QString();
}

QString userCacheDirectory(const QProcessEnvironment& environment) {
    const QString cache = environment.value(QStringLiteral("XDG_CACHE_HOME"));
    if (QDir::isAbsolutePath(cache)) return cache;
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    return home + QStringLiteral("/.cache");
}

// The process that made the window directory of this name; 0 when the name is
// not one a window gives its directory.
pid_t makerOf(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^qel-pages-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) return 0;
    const qint64 pid = match.captured(1).toLongLong();
    return pid <= qint64(std::numeric_limits<pid_t>::max()) ? pid_t(pid) : 0;
}

bool processIsGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// What a window writes into its directory: pages (ques.htm, ans.htm and the
// like), their hidden temporaries (".ques.htm.XXXXXX") and the lock.
bool writtenByAWindow(const QString& name) {
    return name.endsWith(QStringLiteral(".htm")) || (name.startsWith('.') && name.contains(QStringLiteral(".htm."))) ||
           name == QLatin1String(LockFileName);
}

// Removes a window directory when it holds nothing but what a window writes
// (files and links, never followed); otherwise leaves it all as it is.
bool removeWindowDirectory(const QString& path) {
    const QDir directory(path);
    const QStringList names =
        directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        struct stat info {};
        if (!writtenByAWindow(name) || lstat(QFile::encodeName(directory.filePath(name)).constData(), &info) != 0 ||
            !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
            return false;
    }
    for (const QString& name : names) unlink(QFile::encodeName(directory.filePath(name)).constData());
    return rmdir(QFile::encodeName(path).constData()) == 0;
}

// Clears what crashed viewers left in `directory`, then makes the window's own
// directory there; null, with the reason added to `problems`, when it cannot.
std::unique_ptr<WindowPageDirectory> makeWindowDirectory(const QString& directory, QStringList& problems) {
    removeLeftoverPageDirectories(directory);
    try {
        return std::make_unique<WindowPageDirectory>(directory);
    } catch (const PageDirectoryError& e) {
        problems << QString::fromStdString(e.Message());
        return nullptr;
    }
}

}  // namespace

WindowPageDirectory::WindowPageDirectory(const QString& pageDirectory) {
    QByteArray name = QFile::encodeName(
        pageFilePath(pageDirectory, WindowDirectoryPrefix + QString::number(getpid()) + QStringLiteral("-XXXXXX")));
    if (!mkdtemp(name.data())) throw PageDirectoryError(QStringLiteral("%1: %2").arg(pageDirectory, reasonOf(errno)));
    const QByteArray lock = name + '/' + LockFileName;
    FLock = open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FLock < 0 || flock(FLock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (FLock >= 0) close(FLock);
        unlink(lock.constData());
        rmdir(name.constData());
        throw PageDirectoryError(QStringLiteral("%1: %2").arg(QFile::decodeName(name), reasonOf(error)));
    }
    FPath = QFile::decodeName(name);
}

WindowPageDirectory::~WindowPageDirectory() {
    removeWindowDirectory(FPath);
    close(FLock);
}

int removeLeftoverPageDirectories(const QString& pageDirectory) {
    int removed = 0;
    const QDir directory(pageDirectory);
    for (const QString& name : directory.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The maker's process id keeps a directory being made (not locked yet) safe.
        const pid_t maker = makerOf(name);
        if (maker == 0 || !processIsGone(maker)) continue;
        const QByteArray path = QFile::encodeName(directory.filePath(name));
        struct stat info {};
        if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
        // A lock a window holds outlives no process, nor another machine's on a shared directory.
        const int lock = open((path + '/' + LockFileName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) continue;
        if (flock(lock, LOCK_EX | LOCK_NB) == 0 && removeWindowDirectory(QFile::decodeName(path))) ++removed;
        close(lock);
    }
    return removed;
}

PageDirectoryChoice choosePageDirectory(const QString& programDir, const QProcessEnvironment& environment) {
    QStringList problems;
    const bool installed = !installedDataDirectory(programDir).isEmpty();
    if (!installed && writable(programDir)) {
        if (auto own = makeWindowDirectory(programDir, problems)) return {own->path(), QString(), std::move(own)};
    }

    QStringList candidates;
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        candidates << runtime + QStringLiteral("/qel-viewer");
    candidates << userCacheDirectory(environment) + QStringLiteral("/qel-viewer/pages");

    const QString why =
        installed
            ? QCoreApplication::translate("PageDirectory", "the program is installed in %1, which is not written to")
            : QCoreApplication::translate("PageDirectory", "the program's directory %1 cannot be written");
    for (const QString& candidate : candidates) {
        const QString problem = makePrivateDirectory(candidate);
        if (!problem.isEmpty()) {
            problems << QStringLiteral("%1: %2").arg(candidate, problem);
            continue;
        }
        if (auto own = makeWindowDirectory(candidate, problems))
            return {own->path(),
                    QCoreApplication::translate("PageDirectory", "Pages are written to %1 (%2).")
                        .arg(candidate, why.arg(programDir)),
                    std::move(own)};
    }
    // Nowhere to write: each display then says why its page cannot be written.
    return {candidates.first(),
            QCoreApplication::translate("PageDirectory", "No page directory could be made (%1).")
                .arg(problems.join(QStringLiteral("; "))),
            nullptr};
}

QString pageFilePath(const QString& directory, const QString& fileName) {
    QString path = directory;
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    if (!path.endsWith('/')) path += '/';
    return path + fileName;
}

}  // namespace qel::viewer
