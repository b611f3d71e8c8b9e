/*
 * Checks that the process may open NeededOpenFiles files, raises its soft limit to that number
 * where the hard limit allows, and otherwise returns a message for the user.
 */
#include "viewer/startup/FileLimit.h"

#include <QCoreApplication>

#include <sys/resource.h>

namespace qel::viewer {

QString openFileLimitProblem() {
    rlimit limit{};
    // A limit that cannot be read counts as enough.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= rlim_t(NeededOpenFiles))
        return QString();
    // Kept for the message, since limit is overwritten before the raise is tried: with a soft
    // limit of 64 and a failed raise to 128, the user must read 64.
    const rlim_t had = limit.rlim_cur;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= rlim_t(NeededOpenFiles)) {
        limit.rlim_cur = rlim_t(NeededOpenFiles);
        if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return QString();
    }
    return QCoreApplication::translate("FileLimit",
                                       "The viewer cannot start its page panes: it may open only %1 files at once "
                                       "(ulimit -n), and it needs %2. Raise the limit (e.g. ulimit -n 1024) and "
                                       "start it again.")
        .arg(qulonglong(had))
        .arg(NeededOpenFiles);
}

}  // namespace qel::viewer
