#pragma once
// The directory qel export writes into: made owner-only (0700) when it does
// not exist; an existing one must be a directory, empty unless forced, and
// writable. Throws std::runtime_error naming the directory and the reason.
//
// It stays open for the whole export, so that every file is made and renamed
// relative to it (one lookup of the path, and the same directory throughout
// even if its path is changed meanwhile).

#include <string>

namespace qel {

class ExportDirectory {
public:
    // How a file is kept out of view until it is complete (files/WholeFile.h).
    enum class Staging {
        Best,        // without a name where the file system allows, else hidden
        HiddenName,  // always under a hidden name, renamed at the end
    };

    ExportDirectory(const std::string& path, bool force, Staging staging = Staging::Best);
    ~ExportDirectory();
    ExportDirectory(const ExportDirectory&) = delete;
    ExportDirectory& operator=(const ExportDirectory&) = delete;

    const std::string& path() const { return FPath; }
    int descriptor() const { return FDescriptor; }
    // Whether the umask takes away the owner's read or write permission, so
    // that a file's mode must be set again after it is made.
    bool modeNeedsSetting() const { return FModeNeedsSetting; }
    // Whether files are made without a name and named when complete
    // (files/WholeFile.h), else under a hidden name renamed at the end.
    bool unnamedFiles() const { return FUnnamedFiles; }
    // Removes the directory again if this run made it and left it empty.
    void removeIfUnused();

private:
    std::string FPath;
    bool FMadeHere = false;
    int FDescriptor = -1;
    bool FModeNeedsSetting = false;
    bool FUnnamedFiles = false;
};

}  // namespace qel
