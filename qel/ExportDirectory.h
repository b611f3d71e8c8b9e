#pragma once
// The directory qel export writes into: made owner-only (0700) when it does
// not exist; an existing one must be a directory, empty unless forced, and
// writable. Throws std::runtime_error naming the directory and the reason.

#include <string>

class ExportDirectory {
public:
    ExportDirectory(const std::string& path, bool force);
    const std::string& path() const { return FPath; }
    // Removes the directory again if this run made it and left it empty.
    void removeIfUnused();

private:
    std::string FPath;
    bool FMadeHere = false;
};
