#include "viewer/startup/EndSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

namespace qel::viewer {

namespace {

int SignalPipe[2] = {-1, -1};

void onEndSignal(int number) {
    const char byte = char(number);
    // Nothing more can be done in a handler when the pipe is full: one byte is enough.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

}  // namespace

void endOnSignals(QCoreApplication& application) {
    if (SignalPipe[0] >= 0 || ::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char bytes[16];
        while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // A message box or dialog open now has a loop of its own: it goes first.
        while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
            if (QApplication::activeModalWidget() == dialog) break;
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGHUP, SIGINT}) sigaction(number, &action, nullptr);
}

}  // namespace qel::viewer
