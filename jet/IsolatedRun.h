#pragma once
// Runs a piece of work in a forked child process under resource limits and
// hands back the bytes it produced. Used for parsing untrusted files with a C
// library: a crash, an endless loop or runaway memory in the child becomes an
// EJetError in the caller instead of taking the program down.
//
// The child runs only `work` and leaves with _exit(): no destructors, no atexit
// handlers, no stdio flushing of the parent's buffers. Its standard output and
// error go to /dev/null.
//
// The parent may have other threads (a Qt program has several). After fork()
// only the calling thread exists in the child; glibc's malloc is safe there, but
// a lock another thread held at that moment (iconv's, for one) would stay held
// and stall the child. The wall-clock limit turns that rare case into an error
// too, which is why it exists besides the processor-time limit.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct IsolationLimits {
    std::chrono::milliseconds wallClock{30000};      // then the child is killed
    unsigned cpuSeconds = 20;                        // processor time, enforced by the kernel
    uint64_t extraAddressSpace = uint64_t(3) << 30;  // on top of what the process maps at fork time
    uint64_t maxResultBytes = (uint64_t(1) << 30) + (uint64_t(64) << 20);
};

// Returns what `work` returned in the child. Throws EJetError with the
// message of an exception `work` threw, or saying how the child failed.
std::string runIsolated(const std::function<std::string()>& work, const IsolationLimits& limits);
