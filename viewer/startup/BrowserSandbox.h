#pragma once
// The browser engine refuses to start as root with its sandbox on, and says so
// nowhere the user sees (its log is kept quiet): the viewer says it instead,
// before the engine starts.

#include <QByteArray>
#include <QString>

namespace qel::viewer {

// Empty when the engine can start: not root, or the sandbox switched off
// (QTWEBENGINE_DISABLE_SANDBOX=1, or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS).
QString sandboxRefusal(bool root, const QByteArray& disableSandbox, const QByteArray& engineFlags);

// The same for this process and its environment.
QString sandboxRefusal();

}  // namespace qel::viewer
