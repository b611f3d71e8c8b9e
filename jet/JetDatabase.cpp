#include "jet/JetDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "jet/JetError.h"
#include "jet/JetHeader.h"
#include "jet/SnapshotWire.h"

namespace qel {

namespace {

// The catalog's table definition is on page 2: anything shorter has no tables.
constexpr uint64_t kMinimumPages = 3;

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : FFd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (FFd >= 0) close(FFd);
    }
    // A copy would close the same descriptor a second time.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int fd() const { return FFd; }

    // Reads up to `size` bytes from the start; returns how many it got.
    size_t readStart(uint8_t* buffer, size_t size) const {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = pread(FFd, buffer + got, size - got, off_t(got));
            if (n < 0 && errno == EINTR) continue;
            // An error ends the loop just as the end of the file does; the caller sees a short
            // count.
            if (n <= 0) break;
            got += size_t(n);
        }
        return got;
    }

private:
    int FFd;
};

// Checks what can be checked without libmdb: that the file is a Jet 3/4 file
// of whole pages and that the password fits. Returns the file's size.
uint64_t checkFile(const std::string& path, const std::string& password) {
    ReadOnlyFile file(path);
    if (file.fd() < 0) throw EJetError("Cannot open " + quoted(path) + ": " + strerror(errno));
    struct stat info {};
    if (fstat(file.fd(), &info) != 0) throw EJetError("Cannot read " + quoted(path) + ": " + strerror(errno));
    if (!S_ISREG(info.st_mode)) throw EJetError(quoted(path) + " is not a regular file");

    uint8_t start[kJetHeaderBytes];
    const size_t got = file.readStart(start, sizeof start);
    const JetHeader header = parseJetHeader(start, got, path);

    const uint64_t size = uint64_t(info.st_size);
    // With 4096-byte pages, 12288 bytes pass, while 8192 (too few pages) and 12289 (a partial
    // page) do not.
    if (size % header.pageSize != 0 || size < kMinimumPages * header.pageSize)
        throw EJetError(quoted(path) + " is truncated or damaged: its " + std::to_string(size) +
                        " bytes are not a whole number (at least " + std::to_string(kMinimumPages) + ") of " +
                        std::to_string(header.pageSize) + "-byte Jet " + std::to_string(header.version) + " pages");

    if (checkDatabasePassword(start, got, header, password, path) == PasswordCheck::Wrong)
        throw EJetError(quoted(path) +
                        " is protected by a database password, and the DatabasePassword setting does not match it");
    return size;
}

// Seconds reading a file of `bytes` may take.
uint64_t readingSeconds(uint64_t bytes) {
    if (const char* given = std::getenv(kJetSecondsVariable); given && *given) {
        const std::string text(given);
        const bool digits = text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
        const uint64_t seconds = digits ? std::stoull(text) : 0;
        if (seconds == 0 || seconds > 86400)
            throw EJetError(std::string(kJetSecondsVariable) + " must be a number of seconds from 1 to 86400, not \"" +
                            text.substr(0, 20) + "\"");
        return seconds;
    }
    // libmdb reads well over 8 MiB a second; the margin is for slow or busy machines.
    return std::min<uint64_t>(10 + bytes / (uint64_t(8) << 20), 60);
}

}  // namespace

IsolationLimits limitsForFileSize(uint64_t bytes, const JetContentLimits& content) {
    const uint64_t seconds = readingSeconds(bytes);
    IsolationLimits limits;
    limits.wallClock = std::chrono::seconds(seconds);
    limits.cpuSeconds = unsigned(seconds);  // the wall clock comes first; this holds if the parent cannot watch
    limits.timeHint = " (" + std::string(kJetSecondsVariable) + " allows more for a large file)";
    // The snapshot, its serialised copy and libmdb's own needs.
    limits.extraAddressSpace = 2 * content.maxSnapshotBytes + (uint64_t(1) << 30);
    // The values on the wire take less than they are counted for; the names are extra.
    limits.maxResultBytes = content.maxSnapshotBytes + (uint64_t(16) << 20);
    return limits;
}

uint64_t snapshotBytesFor(uint64_t bytes, const JetContentLimits& limits) {
    constexpr uint64_t floor = uint64_t(64) << 20;
    const uint64_t fileCanFill = bytes > (UINT64_MAX - floor) / 16 ? UINT64_MAX : floor + 16 * bytes;
    return std::min(limits.maxSnapshotBytes, fileCanFill);
}

std::string jetReaderProgram() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) throw EJetError(std::string("cannot find the running program: ") + strerror(errno));
    // readlink adds no terminating zero, so the length it returned sets the end of the string.
    std::string directory(self, size_t(n));
    directory.erase(directory.rfind('/'));
    return jetReaderProgramFor(directory);
}

// A helper beside the program wins over the installed one. If neither can be run, the path beside
// it is returned anyway, so that the failure to start names a concrete file.
std::string jetReaderProgramFor(const std::string& programDirectory) {
    const std::string beside = programDirectory + "/" + kJetReaderName;
    if (access(beside.c_str(), X_OK) == 0) return beside;
    // QEL_LIBEXEC_FROM_BIN: the install's helper directory seen from its programs' (CMake's GNUInstallDirs).
    const std::string installed = programDirectory + "/" QEL_LIBEXEC_FROM_BIN "/" + kJetReaderName;
    char resolved[PATH_MAX];
    if (access(installed.c_str(), X_OK) == 0 && realpath(installed.c_str(), resolved)) return resolved;
    return beside;
}

JetSnapshot openJetDatabase(const std::string& path, const std::string& password, const JetOpenOptions& options) {
    const uint64_t size = checkFile(path, password);
    try {
        JetContentLimits content = options.content;
        content.maxSnapshotBytes = snapshotBytesFor(size, content);
        const std::string program = options.readerProgram.empty() ? jetReaderProgram() : options.readerProgram;
        std::vector<std::string> arguments{path, std::to_string(content.maxValueBytes),
                                           std::to_string(content.maxSnapshotBytes)};
        arguments.insert(arguments.end(), options.tables.begin(), options.tables.end());
        const std::string bytes =
            runIsolated(program, arguments, options.isolation ? *options.isolation : limitsForFileSize(size, content));
        return deserializeSnapshot(bytes, content.maxSnapshotBytes);
    } catch (const EJetError& e) {
        throw EJetError("Cannot read " + quoted(path) + ": " + e.what());
    }
}

// Tries the empty password: if that is wrong, the file needs one. A file that cannot be opened or
// has no valid Jet header also gives false, so false does not mean that the file can be read.
bool jetFileHasPassword(const std::string& path) {
    ReadOnlyFile file(path);
    if (file.fd() < 0) return false;
    uint8_t start[kJetHeaderBytes];
    const size_t got = file.readStart(start, sizeof start);
    try {
        const JetHeader header = parseJetHeader(start, got, path);
        return checkDatabasePassword(start, got, header, std::string(), path) == PasswordCheck::Wrong;
    } catch (const EJetError&) {
        return false;
    }
}

}  // namespace qel
