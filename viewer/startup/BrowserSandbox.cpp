/*
 * Decides whether running as root with the sandbox on would stop the browser panes, and returns
 * the text to show, or an empty one. The overload without arguments feeds the decision the
 * effective user id and two environment variables.
 */
#include "viewer/startup/BrowserSandbox.h"

#include <QCoreApplication>
#include <QList>
#include <QtGlobal>

#include <unistd.h>

namespace qel::viewer {

QString sandboxRefusal(bool root, const QByteArray& disableSandbox, const QByteArray& engineFlags) {
    if (!root) return {};
    const QByteArray disable = disableSandbox.trimmed();
    // Unset, blank and "0" count as sandbox on; another value, such as "1", as switched off.
    if (!disable.isEmpty() && disable != "0") return {};
    // Compared as a whole word between spaces, not as a part of a longer flag.
    if (engineFlags.split(' ').contains("--no-sandbox")) return {};
    return QCoreApplication::translate(
               "BrowserSandbox",
               "The viewer is running as root, and its browser panes cannot run as root with their sandbox on. Run it "
               "as an ordinary user, or, if root is meant, switch the sandbox off for this run: "
               "QTWEBENGINE_DISABLE_SANDBOX=1 %1 (scripts/run.sh does so for root).")
        .arg(QStringLiteral("Project1"));
}

QString sandboxRefusal() {
    return sandboxRefusal(geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                          qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}

}  // namespace qel::viewer
