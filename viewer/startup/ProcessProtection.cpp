#include "viewer/startup/ProcessProtection.h"

#include <execinfo.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace qel::viewer {

namespace {

const int CrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

void writeText(const char* text) {
    (void)!write(STDERR_FILENO, text, std::strlen(text));
}

// Only calls that are safe in a signal handler: write, backtrace (loaded
// beforehand), raise.
void reportCrash(int signal) {
    writeText("qel-viewer crashed (signal ");
    char number[4] = {char('0' + signal / 10 % 10), char('0' + signal % 10), 0, 0};
    writeText(signal >= 10 ? number : number + 1);
    writeText(", ");
    writeText(sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    writeText("). Call stack:\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    // Ended by the same signal, with its default action.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void protectProcess() {
    prctl(PR_SET_DUMPABLE, 0);
    // backtrace() loads its unwinder on first use, which may allocate: not in a handler.
    void* warmUp[1];
    backtrace(warmUp, 1);
    struct sigaction action {};
    action.sa_handler = reportCrash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : CrashSignals) sigaction(signal, &action, nullptr);
}

}  // namespace qel::viewer
