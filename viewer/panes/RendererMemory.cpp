/*
 * Caps and reads the data memory of another process by its process id: the cap is set through
 * prlimit, the reading is parsed from the text files under /proc.
 */
#include "viewer/panes/RendererMemory.h"

#include <QFile>
#include <QLoggingCategory>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qel::viewer {

Q_DECLARE_LOGGING_CATEGORY(PaneLog)

namespace {

QByteArray programOf(qint64 pid) {
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).toUtf8();
}

qint64 parentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    // "<pid> (<name>) <state> <parent> ...": the name may hold anything, but ends at the last ')'.
    const QByteArray text = stat.readAll();
    // For "12 (a b) S 7 ..." the text past ") " is "S 7 ...", whose second field gives 7.
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

}  // namespace

void limitRendererMemory(qint64 renderer, quint64 bytes) {
    // Soft and hard limit are equal, so an unprivileged process cannot raise its own again.
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    if (prlimit(pid_t(renderer), RLIMIT_DATA, &limit, nullptr) != 0)
        qCWarning(PaneLog, "The memory of a page's renderer cannot be limited: %s", strerror(errno));
    const qint64 parent = parentOf(renderer);
    // Above 1 leaves out a parent that could not be read (0) and the init process.
    if (parent > 1 && parent != getpid() && programOf(parent) == programOf(renderer))
        prlimit(pid_t(parent), RLIMIT_DATA, &limit, nullptr);
}

quint64 rendererMemory(qint64 renderer) {
    QFile status(QStringLiteral("/proc/%1/status").arg(renderer));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // "VmData: 2048 kB" gives 2048, which the shift by 10 turns into 2097152 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmData:")) return line.mid(7).trimmed().split(' ').value(0).toULongLong() << 10;
    return 0;
}

}  // namespace qel::viewer
