#pragma once
// Runs a helper program under resource limits and hands back the bytes it
// produced. Used for parsing untrusted files with a C library: a crash, an
// endless loop or runaway memory in the helper becomes an EJetError in the
// caller instead of taking the program down.
//
// The helper is started with posix_spawn, never by forking this process: the
// caller may have many threads (a Qt program with a browser engine has), and a
// forked copy of it could stall on a lock another thread held at that moment.
//
// Two sides:
// - runIsolated (the caller) starts `program` with the limits and `arguments`,
//   reads its standard output until it ends, and enforces the wall clock.
// - isolatedMain (the helper's main) applies the limits to itself before
//   running its work, and writes the result or the error to standard output.
//   It ends when its parent does, whichever way the parent ends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel {

struct IsolationLimits {
    std::chrono::milliseconds wallClock{30000};      // then the helper is killed
    unsigned cpuSeconds = 20;                        // processor time, enforced by the kernel
    uint64_t extraAddressSpace = uint64_t(3) << 30;  // on top of what the helper maps when it starts
    uint64_t maxResultBytes = (uint64_t(1) << 30) + (uint64_t(64) << 20);
    // Added to the message when the wall clock runs out (how to allow more).
    std::string timeHint;
};

// Returns what the helper's work returned. Throws EJetError with the message
// of an error the work reported, or saying how the helper failed: it could not
// be started, it crashed or was killed, ran out of time, sent too much, or sent
// something that is not a reply. What is received never takes more memory than
// maxResultBytes (and a read's worth).
std::string runIsolated(const std::string& program, const std::vector<std::string>& arguments,
                        const IsolationLimits& limits);

// The whole main() of a helper: takes the limits runIsolated put first in
// argv, applies them, runs `work` on the remaining arguments and writes its
// reply to standard output. Returns the exit status.
int isolatedMain(int argc, char** argv, const std::function<std::string(const std::vector<std::string>&)>& work);

}  // namespace qel
