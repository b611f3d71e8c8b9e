#include "ExportFile.h"

#include "ExportDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// Names of temporaries: random, so that two runs (or a file left by a killed
// run) do not meet; a name already taken is simply drawn again.
std::string temporaryName(const std::string& name) {
    thread_local std::mt19937_64 draw{std::random_device{}()};
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(draw()));
    return '.' + name + suffix;
}

}  // namespace

ExportFile::ExportFile(const ExportDirectory& directory, std::string name)
    : FDirectory(directory), FName(std::move(name)) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; FFile < 0; ++attempt) {
        FTemporaryName = temporaryName(FName);
        FFile = openat(FDirectory.descriptor(), FTemporaryName.c_str(), flags, S_IRUSR | S_IWUSR);
        if (FFile < 0 && (errno != EEXIST || attempt == 100)) {
            FTemporaryName.clear();
            fail(errno);
        }
    }
    // The mode given at creation passes through the umask, which can only
    // take permissions away: set again only when it took the owner's own.
    if (FDirectory.modeNeedsSetting() && fchmod(FFile, S_IRUSR | S_IWUSR) != 0) fail(errno);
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

void ExportFile::finish() {
    if (FFile < 0) throw std::logic_error("ExportFile finished twice");
    // Some file systems report a full disk only when the file is closed.
    const int closed = close(FFile);
    FFile = -1;
    if (closed != 0) fail(errno);
    const int directory = FDirectory.descriptor();
    if (renameat(directory, FTemporaryName.c_str(), directory, FName.c_str()) != 0) fail(errno);
    FTemporaryName.clear();
}

void ExportFile::writeWhole(const ExportDirectory& directory, std::string name, std::string_view bytes) {
    ExportFile file(directory, std::move(name));
    file.write(bytes);
    file.finish();
}
