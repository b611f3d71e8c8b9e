// The helper's side of runIsolated: limits first, then the work, then the reply.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "jet/IsolatedReply.h"
#include "jet/IsolatedRun.h"

namespace qel {

namespace {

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

bool reply(char kind, const std::string& text) {
    return writeAll(STDOUT_FILENO, &kind, 1) && writeAll(STDOUT_FILENO, text.data(), text.size());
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

bool parseNumber(const char* text, uint64_t& value) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    value = parsed;
    return true;
}

bool setLimit(int resource, uint64_t soft, uint64_t hard) {
    const rlimit limit{rlim_t(soft), rlim_t(hard)};
    return setrlimit(resource, &limit) == 0;
}

// Ends this process with its parent. The parent may have ended before the
// request took hold: then this process already has another parent.
bool endWithParent(uint64_t parent) {
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && uint64_t(getppid()) == parent;
}

}  // namespace

int isolatedMain(int argc, char** argv, const std::function<std::string(const std::vector<std::string>&)>& work) {
    uint64_t cpuSeconds = 0;
    uint64_t extraAddressSpace = 0;
    uint64_t parent = 0;
    if (argc < 1 + kLimitArguments || !parseNumber(argv[1], cpuSeconds) || !parseNumber(argv[2], extraAddressSpace) ||
        !parseNumber(argv[3], parent) || cpuSeconds == 0) {
        reply(kReplyError, "this program is started by the viewer, not by hand");
        return 2;
    }
    if (!endWithParent(parent)) _exit(3);  // no one is left to read a reply
    const uint64_t addressSpace = extraAddressSpace ? mappedBytes() + extraAddressSpace : 0;
    const bool limited = setLimit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1) &&
                         (addressSpace == 0 || setLimit(RLIMIT_AS, addressSpace, addressSpace)) &&
                         setLimit(RLIMIT_CORE, 0, 0) &&  // a crash leaves no core file behind
                         setLimit(RLIMIT_FSIZE, 0, 0);   // the work reads; it never writes to a file
    if (!limited) {
        reply(kReplyError, "cannot limit the reading process");
        return 1;
    }

    std::string text;
    char kind = kReplyResult;
    try {
        text = work(std::vector<std::string>(argv + 1 + kLimitArguments, argv + argc));
    } catch (const std::bad_alloc&) {
        kind = kReplyError;
        text = "it needs more memory than the limit of " + std::to_string(extraAddressSpace >> 20) + " MiB";
    } catch (const std::exception& e) {
        kind = kReplyError;
        text = e.what();
    } catch (...) {
        kind = kReplyError;
        text = "unknown failure";
    }
    // Ended without destructors: libmdb's state is not worth tidying.
    std::fflush(nullptr);
    _exit(reply(kind, text) ? 0 : 1);
}

}  // namespace qel
