#include "IsolatedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "JetError.h"

namespace {

// The first byte the child sends says what follows.
constexpr char kResult = 'R';
constexpr char kError = 'E';

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Address space mapped by this process now, from /proc/self/statm (in pages).
uint64_t mappedBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long pages = 0;
    const int fields = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return fields == 1 ? pages * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

void setLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

[[noreturn]] void runChild(int out, const std::function<std::string()>& work, const IsolationLimits& limits,
                           uint64_t addressSpace) {
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    // A crash ends the child plainly, whatever crash handlers the parent installed.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(sig, SIG_DFL);
    setLimit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 1);
    if (addressSpace > 0) setLimit(RLIMIT_AS, addressSpace, addressSpace);
    setLimit(RLIMIT_CORE, 0, 0);   // a crash leaves no core file behind
    setLimit(RLIMIT_FSIZE, 0, 0);  // the work reads; it never writes to a file

    std::string message;
    char kind = kResult;
    try {
        message = work();
    } catch (const std::bad_alloc&) {
        kind = kError;
        message = "it needs more memory than the limit of " + std::to_string(limits.extraAddressSpace >> 20) + " MiB";
    } catch (const std::exception& e) {
        kind = kError;
        message = e.what();
    } catch (...) {
        kind = kError;
        message = "unknown failure";
    }
    const bool sent = writeAll(out, &kind, 1) && writeAll(out, message.data(), message.size());
    _exit(sent ? 0 : 1);
}

std::string seconds(std::chrono::milliseconds ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(ms.count()) / 1000.0);
    return text;
}

std::string describeStatus(int status, const IsolationLimits& limits) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU) return "it used more than " + std::to_string(limits.cpuSeconds) + " s of processor time";
        return "the reading process crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
    }
    if (WIFEXITED(status)) return "the reading process ended with status " + std::to_string(WEXITSTATUS(status));
    return "the reading process ended abnormally";
}

}  // namespace

std::string runIsolated(const std::function<std::string()>& work, const IsolationLimits& limits) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw EJetError(std::string("cannot create a pipe: ") + strerror(errno));
    const uint64_t addressSpace = limits.extraAddressSpace ? mappedBytes() + limits.extraAddressSpace : 0;

    const pid_t pid = fork();
    if (pid < 0) {
        const int err = errno;
        close(fds[0]);
        close(fds[1]);
        throw EJetError(std::string("cannot start the reading process: ") + strerror(err));
    }
    if (pid == 0) {
        close(fds[0]);
        runChild(fds[1], work, limits, addressSpace);
    }
    close(fds[1]);

    // Collect the child's bytes until it closes the pipe, it sends too much,
    // or time runs out.
    std::string received;
    std::string failure;
    const auto deadline = std::chrono::steady_clock::now() + limits.wallClock;
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            failure = "it did not finish within " + seconds(limits.wallClock);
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
        received.append(buffer, size_t(n));
        if (received.size() > limits.maxResultBytes + 1) {
            failure = "it produced more than " + std::to_string(limits.maxResultBytes >> 20) + " MiB of data";
            break;
        }
    }
    close(fds[0]);
    if (!failure.empty()) kill(pid, SIGKILL);

    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);

    if (!failure.empty()) throw EJetError(failure);
    const bool exitedCleanly = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (received.empty() || (waited == pid && !exitedCleanly))
        throw EJetError(waited == pid ? describeStatus(status, limits) : "the reading process vanished");
    if (received[0] == kError) throw EJetError(received.substr(1));
    if (received[0] != kResult) throw EJetError("the reading process sent malformed data");
    received.erase(0, 1);
    return received;
}
