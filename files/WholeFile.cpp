#include "files/WholeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace qel {

namespace {

constexpr mode_t OwnerOnly = S_IRUSR | S_IWUSR;

// The one source of temporary names: random, so that two runs (or a file left
// by a killed run) do not meet; a name already taken is simply drawn again.
std::string temporaryName(const std::string& name) {
    thread_local std::mt19937_64 draw{std::random_device{}()};
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(draw()));
    return '.' + name + suffix;
}

int openUnnamed(int directory) {
    return openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, OwnerOnly);
}

// Gives an unnamed file a name. Linking by descriptor (AT_EMPTY_PATH) needs a
// privilege; its /proc entry does not. Fails with EEXIST if the name is taken.
int linkUnnamed(int file, int directory, const std::string& name) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
    return linkat(AT_FDCWD, self, directory, name.c_str(), AT_SYMLINK_FOLLOW);
}

// 0 when the target is absent, a regular file or a link; -1 when it is
// something else; otherwise the system's error. Looked at, never opened.
int targetRefusal(int directory, const std::string& name) {
    struct stat info {};
    if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return 0;
    return -1;
}

}  // namespace

bool WholeFile::unnamedFilesWork(int directory) {
    const int file = openUnnamed(directory);
    if (file < 0) return false;
    const std::string probe = temporaryName("qel-probe");
    const bool linked = linkUnnamed(file, directory, probe) == 0;
    if (linked) unlinkat(directory, probe.c_str(), 0);
    close(file);
    return linked;
}

WholeFile::WholeFile(int directory, std::string name, std::string shownPath, Options options)
    : FDirectory(directory), FName(std::move(name)), FShownPath(std::move(shownPath)), FOptions(options) {
    create();
}

WholeFile::WholeFile(const std::string& directoryPath, std::string name, std::string shownPath, Options options)
    : FOwnsDirectory(true), FName(std::move(name)), FShownPath(std::move(shownPath)), FOptions(options) {
    FDirectory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDirectory < 0) fail("write", errno);
    create();
}

void WholeFile::create() {
    if (FOptions.checkTarget) refuseOddTarget("write");
    if (FOptions.unnamed) {
        FFile = openUnnamed(FDirectory);
        if (FFile < 0) fail("write", errno);
    } else {
        openHidden();
    }
    if (FOptions.setMode && fchmod(FFile, OwnerOnly) != 0) fail("write", errno);
    if (FOptions.lock && flock(FFile, LOCK_EX | LOCK_NB) != 0) fail("write", errno);
}

void WholeFile::openHidden() {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    takeHiddenName([&](const std::string& hidden) {
        FFile = openat(FDirectory, hidden.c_str(), flags, OwnerOnly);
        return FFile >= 0;
    });
}

template <class Make>
void WholeFile::takeHiddenName(Make make) {
    for (int attempt = 0;; ++attempt) {
        std::string hidden = temporaryName(FName);
        if (make(hidden)) {
            FTemporaryName = std::move(hidden);
            return;
        }
        if (errno != EEXIST || attempt == 100) fail("write", errno);
    }
}

void WholeFile::refuseOddTarget(const char* what) {
    if (const int refusal = targetRefusal(FDirectory, FName)) fail(what, refusal);
}

WholeFile::~WholeFile() {
    discard();
}

void WholeFile::discard() noexcept {
    if (FFile >= 0) close(FFile);
    FFile = -1;
    if (!FTemporaryName.empty()) unlinkat(FDirectory, FTemporaryName.c_str(), 0);
    FTemporaryName.clear();
    if (FOwnsDirectory && FDirectory >= 0) close(FDirectory);
    if (FOwnsDirectory) FDirectory = -1;
}

void WholeFile::fail(const char* what, int error) {
    discard();
    const std::string reason = error < 0 ? "it is not a regular file" : std::strerror(error);
    throw FileError("Cannot " + std::string(what) + " the file " + FShownPath + ": " + reason);
}

void WholeFile::requireOpen() const {
    if (FFile < 0) throw FileError("Cannot write the file " + FShownPath + ": it is already closed");
}

void WholeFile::write(std::string_view bytes) {
    requireOpen();
    while (!bytes.empty()) {
        const ssize_t written = ::write(FFile, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail("write", written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(size_t(written));
    }
}

// The name is taken (a file written over an earlier one): the file gets a
// hidden name first, and the rename puts it over the old one in one step.
void WholeFile::nameUnnamed() {
    if (linkUnnamed(FFile, FDirectory, FName) == 0) return;
    if (errno != EEXIST) fail("write", errno);
    takeHiddenName([&](const std::string& hidden) { return linkUnnamed(FFile, FDirectory, hidden) == 0; });
    renameIntoPlace();
}

void WholeFile::renameIntoPlace() {
    if (renameat(FDirectory, FTemporaryName.c_str(), FDirectory, FName.c_str()) != 0) fail("replace", errno);
    FTemporaryName.clear();
}

void WholeFile::finish() {
    requireOpen();
    if (FOptions.toDisk && fsync(FFile) != 0) fail("write", errno);
    if (FOptions.unnamed) {
        // Named while still open (a closed unnamed file is gone). Local file
        // systems report a full disk at write(), before this point.
        if (FOptions.checkTarget) refuseOddTarget("replace");
        nameUnnamed();
        const int closed = close(FFile);
        FFile = -1;
        if (closed != 0) {
            const int error = errno;
            unlinkat(FDirectory, FName.c_str(), 0);
            fail("write", error);
        }
    } else {
        // Some file systems report a full disk only when the file is closed.
        const int closed = close(FFile);
        FFile = -1;
        if (closed != 0) fail("write", errno);
        // Looked at again: something may have been put there meanwhile.
        if (FOptions.checkTarget) refuseOddTarget("replace");
        renameIntoPlace();
    }
    if (FOptions.toDisk && fsync(FDirectory) != 0) fail("write", errno);
    discard();
}

}  // namespace qel
