/*
 * Opens a Jet database by having a separate helper program parse it and send back a snapshot.
 * openJetDatabase first checks the file's header, size and password in this process, then finds
 * the helper, runs it under limits scaled to the file's size, and deserializes the bytes it
 * returns. Failures reach the caller as EJetError with the file's path in the message.
 * jetFileHasPassword uses the same header check alone, without starting the helper.
 */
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

}  // namespace

// An 80 MiB file gets 2 + 10 = 12 s of processor time and 26 s on the clock. Processor time stops
// growing at 3600 s, which makes the longest wait 7202 s.
IsolationLimits limitsForFileSize(uint64_t bytes, const JetContentLimits& content) {
    // libmdb reads well over 8 MiB a second; the margins are for slow or busy machines.
    const uint64_t cpuSeconds = 2 + bytes / (uint64_t(8) << 20);
    IsolationLimits limits;
    limits.cpuSeconds = unsigned(std::min<uint64_t>(cpuSeconds, 3600));
    limits.wallClock = std::chrono::seconds(2 * limits.cpuSeconds + 2);
    // The snapshot, its serialised copy and libmdb's own needs.
    limits.extraAddressSpace = 2 * content.maxSnapshotBytes + (uint64_t(1) << 30);
    limits.maxResultBytes = content.maxSnapshotBytes + (uint64_t(64) << 20);
    return limits;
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
    // Outside the try block, because these messages already name the file and would otherwise get
    // the prefix twice.
    const uint64_t size = checkFile(path, password);
    try {
        const std::string program = options.readerProgram.empty() ? jetReaderProgram() : options.readerProgram;
        // The helper reads these by position: path, the two limits, then any number of table
        // names. The password is not among them; checkFile has already compared it, and a command
        // line can be read by other processes.
        std::vector<std::string> arguments{path, std::to_string(options.content.maxValueBytes),
                                           std::to_string(options.content.maxSnapshotBytes)};
        arguments.insert(arguments.end(), options.tables.begin(), options.tables.end());
        // Limits given in the options replace the computed ones entirely, not field by field.
        const std::string bytes = runIsolated(
            program, arguments, options.isolation ? *options.isolation : limitsForFileSize(size, options.content));
        return deserializeSnapshot(bytes);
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
