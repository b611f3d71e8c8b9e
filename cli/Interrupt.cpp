/*
 * Lets a signal do no more than raise one atomic flag, which the work polls; nothing here lowers
 * it again.
 */
#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>

namespace qel {

namespace {

std::atomic<bool> interruptRequested{false};

extern "C" void requestInterrupt(int) {
    interruptRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

void watchInterrupts() {
    struct sigaction action = {};
    // sa_flags stays 0, without SA_RESTART: a blocking read can end early with EINTR.
    action.sa_handler = requestInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() {
    return interruptRequested.load(std::memory_order_relaxed);
}

void throwIfInterrupted() {
    if (interrupted()) throw Interrupted();
}

}  // namespace qel
