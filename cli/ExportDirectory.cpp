#include "cli/ExportDirectory.h"

#include "files/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qel {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw std::runtime_error("Cannot export into " + path + ": " + why);
}

bool isEmptyDirectory(const std::string& path) {
    DIR* directory = opendir(path.c_str());
    if (!directory) fail(path, std::strerror(errno));
    bool empty = true;
    while (const dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(directory);
    return empty;
}

}  // namespace

ExportDirectory::ExportDirectory(const std::string& path, bool force, Staging staging) : FPath(path) {
    struct stat info = {};
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) fail(path, "it exists and is not a directory");
        if (!force && !isEmptyDirectory(path))
            fail(path, "the directory is not empty (--force writes into it, replacing files of the same names)");
    } else if (errno == ENOENT) {
        if (mkdir(path.c_str(), 0700) != 0) fail(path, std::strerror(errno));
        FMadeHere = true;
    } else {
        fail(path, std::strerror(errno));
    }
    FDescriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDescriptor < 0) {
        const std::string why = std::strerror(errno);
        removeIfUnused();
        fail(path, why);
    }
    // Whether files can be made there (permissions alone do not tell, e.g. for
    // root or on a read-only mount): a file made and named proves it.
    FUnnamedFiles = staging == Staging::Best && WholeFile::unnamedFilesWork(FDescriptor);
    if (!FUnnamedFiles) {
        std::string probe = path + "/.qel-probe.XXXXXX";
        const int descriptor = mkstemp(probe.data());
        if (descriptor < 0) {
            const std::string why = std::strerror(errno);
            close(FDescriptor);
            removeIfUnused();
            fail(path, why);
        }
        close(descriptor);
        unlink(probe.c_str());
    }
    // The umask is the process's; reading it means setting it, so it is put back at once.
    const mode_t mask = umask(0077);
    umask(mask);
    FModeNeedsSetting = (mask & (S_IRUSR | S_IWUSR)) != 0;
}

ExportDirectory::~ExportDirectory() {
    if (FDescriptor >= 0) close(FDescriptor);
}

void ExportDirectory::removeIfUnused() {
    if (FMadeHere) rmdir(FPath.c_str());  // fails, as it should, when files are in it
}

}  // namespace qel
