// A stand-in for qel-jet-reader that fails in the way its first argument names,
// for the tests of runIsolated. Called with the real reader's arguments
// (<file> <max value> <max snapshot> ...) it answers as QEL_FAKE_READER_ANSWER
// says: "nulls:<n>" a well-formed snapshot of one table of n null values,
// "bytes:<n>" n bytes of nothing; unset, bytes that are not a snapshot.

#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <stdexcept>

#include "jet/IsolatedRun.h"

using namespace qel;

namespace {

std::string spin() {
    volatile uint64_t n = 0;
    for (;;) n = n + 1;
}

std::string exhaustMemory() {
    std::list<std::string> hoard;
    for (;;) hoard.emplace_back(size_t(4) << 20, 'x');
}

// As a C library does: allocates, touching what it got, until malloc fails,
// then aborts.
std::string exhaustMemoryAndAbort() {
    for (;;) {
        auto* block = static_cast<char*>(std::malloc(size_t(1) << 20));
        if (!block) std::abort();
        std::memset(block, 'x', size_t(1) << 20);
    }
}

size_t openDescriptors() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count - 1;  // the directory's own
}

std::string le32(uint32_t value) {
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// As the real reader would send it, without building the snapshot first.
std::string nullSnapshot(uint32_t values) {
    const uint8_t textType = 9;
    // Magic, version, one table "t" of one column "c", its rows.
    return "QJS1" + std::string(1, char(4)) + le32(1) + le32(1) + "t" + le32(1) + le32(1) + "c" +
           std::string(1, char(textType)) + le32(values) + std::string(values, '\0') + "END.";
}

std::string answerAsReader() {
    const char* answer = getenv("QEL_FAKE_READER_ANSWER");
    const std::string text = answer ? answer : "";
    const size_t colon = text.find(':');
    const uint64_t count = colon == std::string::npos ? 0 : std::stoull(text.substr(colon + 1));
    if (text.rfind("nulls:", 0) == 0) return nullSnapshot(uint32_t(count));
    if (text.rfind("bytes:", 0) == 0) return std::string(count, 'x');
    return "this is not a snapshot";
}

std::string act(const std::vector<std::string>& arguments) {
    if (arguments.size() >= 3) return answerAsReader();
    const std::string mode = arguments.empty() ? "" : arguments[0];
    if (mode == "large") {
        std::string result(3 << 20, '\0');
        for (size_t i = 0; i < result.size(); ++i) result[i] = char(i * 7 + i / 4096);
        return result;
    }
    if (mode == "empty") return "";
    if (mode == "exception") throw std::runtime_error("table \"x\" cannot be read");
    if (mode == "crash") raise(SIGSEGV);
    if (mode == "killed") raise(SIGKILL);
    if (mode == "hang")
        for (;;) pause();
    if (mode == "spin") return spin();
    if (mode == "memory") return exhaustMemory();
    if (mode == "memory-abort") return exhaustMemoryAndAbort();
    if (mode == "too-much") return std::string(size_t(40) << 20, 'x');
    if (mode == "exit") _exit(3);
    if (mode == "raw-garbage") {
        (void)!write(STDOUT_FILENO,
                     "\x7f"
                     "ELF garbage",
                     12);
        _exit(0);
    }
    if (mode == "environment")
        return std::string(getenv("QEL_DATABASE_PASSWORD") ? "password " : "") +
               (getenv("QEL_CONTENT_KEY_PREFIX") ? "prefix " : "") + (getenv("QEL_TEST_OTHER") ? "other" : "");
    if (mode == "descriptors") return std::to_string(openDescriptors());
    throw std::invalid_argument("unknown mode " + mode);
}

}  // namespace

int main(int argc, char** argv) {
    return isolatedMain(argc, argv, act);
}
