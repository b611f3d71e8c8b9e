#pragma once
// One file of an export, whole or not at all, owner-only (0600) from its
// creation. Its bytes go to a file without a name in the export's directory
// (O_TMPFILE), and finish() gives it its name in one step; where the file
// system cannot make such files, to a hidden ".<name>.<random>" renamed at the
// end. A reader sees the old file or the new one, never a part; whatever has
// the name before is replaced, never written through (a link is replaced, not
// followed). Destroyed without finish() (an error, an exception, a kill), it
// leaves nothing behind: an unnamed file vanishes with its descriptor, a
// hidden one is removed.
//
// Four system calls for a file written at once (create, write, link, close):
// the export writes hundreds of thousands of them, and a file without a name
// spares the directory two of its three changes (add a temporary name, add
// the real one, remove the temporary). Several may be written at the same
// time from different threads. Every failure throws std::runtime_error naming
// the file and the system's reason.

#include <functional>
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

    // Whether files without a name can be made in the directory and named
    // later: the file system must support O_TMPFILE and /proc must be there.
    static bool unnamedFilesWork(int directory);

private:
    void openHidden();
    // Draws hidden names until `make` succeeds under one (a name already taken,
    // EEXIST, is drawn again) and keeps it as the temporary name.
    void takeHiddenName(const std::function<bool(const std::string&)>& make);
    void renameIntoPlace();
    void nameUnnamed();
    [[noreturn]] void fail(int error);
    void discard() noexcept;

    const ExportDirectory& FDirectory;
    std::string FName;
    std::string FTemporaryName;  // a hidden name the file has now, if any
    int FFile = -1;
    bool FUnnamed = false;
};
