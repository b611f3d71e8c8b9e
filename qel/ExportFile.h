#pragma once
// One file of an export, whole or not at all: its bytes go to a new hidden
// file (".<name>.<random>") in the export's directory, owner-only (0600) from
// its creation, and finish() renames it over <name> in one step. A reader sees
// the old file or the new one, never a part; whatever has the name before is
// replaced, never written through (a link is replaced, not followed). Destroyed
// without finish() (an error, an exception), it removes its temporary.
//
// Four system calls for a file written at once (create, write, close,
// rename): the export writes hundreds of thousands of them. Several may be
// written at the same time from different threads. Every failure throws
// std::runtime_error naming the file and the system's reason.

#include <string>
#include <string_view>

class ExportDirectory;

class ExportFile {
public:
    ExportFile(const ExportDirectory& directory, std::string name);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    void write(std::string_view bytes);
    void finish();

    // A whole file in one go.
    static void writeWhole(const ExportDirectory& directory, std::string name, std::string_view bytes);

private:
    [[noreturn]] void fail(int error);
    void discard() noexcept;

    const ExportDirectory& FDirectory;
    std::string FName;
    std::string FTemporaryName;
    int FFile = -1;
};
