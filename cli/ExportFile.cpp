#include "cli/ExportFile.h"

#include "cli/ExportDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>

namespace {

constexpr mode_t OwnerOnly = S_IRUSR | S_IWUSR;

// Names of temporaries: random, so that two runs (or a file left by a killed
// run) do not meet; a name already taken is simply drawn again.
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

}  // namespace

bool ExportFile::unnamedFilesWork(int directory) {
    const int file = openUnnamed(directory);
    if (file < 0) return false;
    const std::string probe = temporaryName("qel-probe");
    const bool linked = linkUnnamed(file, directory, probe) == 0;
    if (linked) unlinkat(directory, probe.c_str(), 0);
    close(file);
    return linked;
}

ExportFile::ExportFile(const ExportDirectory& directory, std::string name)
    : FDirectory(directory), FName(std::move(name)), FUnnamed(directory.unnamedFiles()) {
    if (FUnnamed) {
        FFile = openUnnamed(FDirectory.descriptor());
        if (FFile < 0) fail(errno);
    } else {
        openHidden();
    }
    // The mode given at creation passes through the umask, which can only
    // take permissions away: set again only when it took the owner's own.
    if (FDirectory.modeNeedsSetting() && fchmod(FFile, OwnerOnly) != 0) fail(errno);
}

void ExportFile::openHidden() {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    takeHiddenName([&](const std::string& hidden) {
        FFile = openat(FDirectory.descriptor(), hidden.c_str(), flags, OwnerOnly);
        return FFile >= 0;
    });
}

void ExportFile::takeHiddenName(const std::function<bool(const std::string&)>& make) {
    for (int attempt = 0;; ++attempt) {
        std::string hidden = temporaryName(FName);
        if (make(hidden)) {
            FTemporaryName = std::move(hidden);
            return;
        }
        if (errno != EEXIST || attempt == 100) fail(errno);
    }
}

void ExportFile::renameIntoPlace() {
    const int directory = FDirectory.descriptor();
    if (renameat(directory, FTemporaryName.c_str(), directory, FName.c_str()) != 0) fail(errno);
    FTemporaryName.clear();
}

ExportFile::~ExportFile() {
    discard();
}

void ExportFile::discard() noexcept {
    if (FFile >= 0) close(FFile);
    FFile = -1;
    if (!FTemporaryName.empty()) unlinkat(FDirectory.descriptor(), FTemporaryName.c_str(), 0);
    FTemporaryName.clear();
}

void ExportFile::fail(int error) {
    discard();
    throw std::runtime_error("Cannot write the file " + FDirectory.path() + '/' + FName + ": " + std::strerror(error));
}

void ExportFile::write(std::string_view bytes) {
    if (FFile < 0) throw std::logic_error("ExportFile written after it was finished");
    while (!bytes.empty()) {
        const ssize_t written = ::write(FFile, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(size_t(written));
    }
}

// The name is taken (an export forced over an earlier one): the file gets a
// hidden name first, and the rename puts it over the old one in one step.
void ExportFile::nameUnnamed() {
    const int directory = FDirectory.descriptor();
    if (linkUnnamed(FFile, directory, FName) == 0) return;
    if (errno != EEXIST) fail(errno);
    takeHiddenName([&](const std::string& hidden) { return linkUnnamed(FFile, directory, hidden) == 0; });
    renameIntoPlace();
}

void ExportFile::finish() {
    if (FFile < 0) throw std::logic_error("ExportFile finished twice");
    if (FUnnamed) {
        // Named while still open (a closed unnamed file is gone). Local file
        // systems report a full disk at write(), before this point.
        nameUnnamed();
        const int closed = close(FFile);
        FFile = -1;
        if (closed != 0) {
            const int error = errno;
            unlinkat(FDirectory.descriptor(), FName.c_str(), 0);
            fail(error);
        }
        return;
    }
    // Some file systems report a full disk only when the file is closed.
    const int closed = close(FFile);
    FFile = -1;
    if (closed != 0) fail(errno);
    renameIntoPlace();
}

void ExportFile::writeWhole(const ExportDirectory& directory, std::string name, std::string_view bytes) {
    ExportFile file(directory, std::move(name));
    file.write(bytes);
    file.finish();
}
