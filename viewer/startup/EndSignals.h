#pragma once
// SIGTERM, SIGHUP and SIGINT end the viewer through its event loop, as closing
// it does, so that each window's page directory (deciphered pages) goes with it
// instead of staying until the next viewer starts there. The handler only
// writes to a pipe; the event loop reads it and quits.

#include <QCoreApplication>

namespace qel::viewer {

// Once the application exists, before its event loop runs.
void endOnSignals(QCoreApplication& application);

}  // namespace qel::viewer
