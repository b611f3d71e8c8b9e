#include "jet/IsolatedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "jet/IsolatedReply.h"
#include "jet/JetError.h"

extern char** environ;

namespace qel {

namespace {

// Longest error text taken from a helper: a reply is data, not to be trusted.
constexpr size_t kMaxErrorText = 1000;

std::string seconds(std::chrono::milliseconds ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(ms.count()) / 1000.0);
    return text;
}

// Whether the helper's peak memory came close to its address-space limit: a C
// library that cannot allocate usually aborts instead of reporting it.
bool ranOutOfMemory(const rusage& usage, const IsolationLimits& limits) {
    const uint64_t peak = uint64_t(usage.ru_maxrss) * 1024;
    return limits.extraAddressSpace != 0 && peak >= limits.extraAddressSpace / 4 * 3;
}

std::string describeStatus(int status, const rusage& usage, const IsolationLimits& limits) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU) return "it used more than " + std::to_string(limits.cpuSeconds) + " s of processor time";
        if (sig == SIGKILL) return "the reading process was killed (signal 9, " + std::string(strsignal(sig)) + ")";
        if (ranOutOfMemory(usage, limits))
            return "it needed more memory than the limit of " + std::to_string(limits.extraAddressSpace >> 20) +
                   " MiB (it ended with signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
        return "the reading process crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
    }
    if (WIFEXITED(status)) return "the reading process ended with status " + std::to_string(WEXITSTATUS(status));
    return "the reading process ended abnormally";
}

// The helper's environment: this one without the viewer's secrets, which it
// has no use for.
std::vector<char*> helperEnvironment() {
    std::vector<char*> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.rfind("QEL_DATABASE_PASSWORD=", 0) == 0 || text.rfind("QEL_CONTENT_KEY_PREFIX=", 0) == 0) continue;
        result.push_back(*entry);
    }
    result.push_back(nullptr);
    return result;
}

// Starts the helper with its standard output on `out`, its standard input and
// error on /dev/null, no other descriptor of ours, default signal handling.
pid_t spawnHelper(const std::string& program, const std::vector<std::string>& arguments, int out) {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, out, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> environment = helperEnvironment();

    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &files, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw EJetError("the reading program \"" + program + "\" cannot be started: " + strerror(error));
    return pid;
}

// Waits for the helper to end on its own, at most until the deadline.
bool exitsBefore(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        siginfo_t info{};
        const int result = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (result == 0 && info.si_pid == pid) return true;
        if (result < 0 && errno != EINTR) return true;  // waitpid says what became of it
        if (std::chrono::steady_clock::now() >= deadline) return false;
        usleep(2000);
    }
}

}  // namespace

std::string runIsolated(const std::string& program, const std::vector<std::string>& arguments,
                        const IsolationLimits& limits) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw EJetError(std::string("cannot create a pipe: ") + strerror(errno));
    pid_t pid;
    try {
        std::vector<std::string> argv{std::to_string(limits.cpuSeconds), std::to_string(limits.extraAddressSpace),
                                      std::to_string(getpid())};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid = spawnHelper(program, argv, fds[1]);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);

    // Collect the helper's bytes until it closes its output, it sends too
    // much, or time runs out.
    std::string received;
    std::string failure;
    const std::string timedOut = "it did not finish within " + seconds(limits.wallClock) + limits.timeHint;
    const auto deadline = std::chrono::steady_clock::now() + limits.wallClock;
    char buffer[65536];
    // Room grows as a string's does, but never past the limit: what a helper
    // sends cannot make this process take twice the limit.
    const size_t mostRoom = size_t(limits.maxResultBytes) + sizeof buffer + 1;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            failure = timedOut;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            failure = std::string("cannot wait for the reading process: ") + strerror(errno);
            break;
        }
        if (ready == 0) continue;  // timed out: the deadline check above reports it
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of data (or a broken pipe: the status tells)
        if (received.capacity() < received.size() + size_t(n))
            received.reserve(std::min(mostRoom, std::max(2 * received.capacity(), received.size() + size_t(n))));
        received.append(buffer, size_t(n));
        if (received.size() > limits.maxResultBytes + 1) {
            failure = "it produced more than " + std::to_string(limits.maxResultBytes >> 20) + " MiB of data";
            break;
        }
    }
    close(fds[0]);
    if (failure.empty() && !exitsBefore(pid, deadline)) failure = timedOut;
    if (!failure.empty()) kill(pid, SIGKILL);

    int status = 0;
    rusage usage{};
    pid_t waited;
    do {
        waited = wait4(pid, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);

    if (!failure.empty()) throw EJetError(failure);
    const bool exitedCleanly = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (received.empty() || (waited == pid && !exitedCleanly && received[0] != kReplyError))
        throw EJetError(waited == pid ? describeStatus(status, usage, limits) : "the reading process vanished");
    if (received[0] == kReplyError) throw EJetError(received.substr(1, kMaxErrorText));
    if (received[0] != kReplyResult) throw EJetError("the reading process sent malformed data");
    received.erase(0, 1);
    return received;
}

}  // namespace qel
