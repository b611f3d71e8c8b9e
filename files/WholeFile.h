#pragma once
// WholeFile: one file written whole or not at all, owner-only (0600) from its
// creation. The bytes go to a file out of view: one without a name (O_TMPFILE)
// where the directory's file system allows it, else a hidden ".<name>.<random>"
// beside the target. finish() gives it the target's name in one step, so a
// reader sees the old file or the new one, never a part; whatever had the name
// before is replaced, never written through (a link is replaced, not
// followed). Destroyed without finish() (an error, an exception), it leaves
// nothing behind: an unnamed file vanishes with its descriptor, a hidden one is
// removed; a kill leaves at most a hidden one.
//
// Several may be written at the same time from different threads. Every
// failure throws FileError naming the file and the system's reason.

#include "rtl/Exception.h"

#include <string>
#include <string_view>

namespace qel {

class FileError : public Exception {
public:
    using Exception::Exception;
};

class WholeFile {
public:
    struct Options {
        // Made without a name and named when complete: four system calls for
        // a file written at once (create, write, link, close), and the
        // directory changed once instead of three times (add a temporary
        // name, add the real one, remove the temporary), which counts when
        // hundreds of thousands are written. Only where unnamedFilesWork()
        // said so for the directory; otherwise under a hidden name.
        bool unnamed = false;
        // The mode given at creation passes through the umask, which can only
        // take permissions away: set it again (unless the umask is known to
        // leave the owner's own).
        bool setMode = true;
        // Held under an exclusive lock (flock) while written.
        bool lock = false;
        // A target that renaming over would be wrong for (a directory) or that
        // is not a file at all (FIFO, device, socket) is refused: looked at,
        // never opened, when the file is made and again before it is named.
        bool checkTarget = false;
        // finish() waits until the bytes and the name are on the disk (data
        // the user keeps), not only in the system's cache (pages shown at once).
        bool toDisk = false;
    };

    // In a directory the caller holds open for the file's whole life, so that
    // every file is made and named relative to it. `shownPath` names the file
    // in messages.
    WholeFile(int directory, std::string name, std::string shownPath, Options options);
    // In the directory at `directoryPath` (which may be reached through
    // links), opened here and held until the file is done.
    WholeFile(const std::string& directoryPath, std::string name, std::string shownPath, Options options);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    void write(std::string_view bytes);
    // Completes the file and puts it in place of the target; after this the
    // destructor leaves it alone.
    void finish();

    // Whether files without a name can be made in the directory and named
    // later: the file system must support O_TMPFILE and /proc must be there.
    static bool unnamedFilesWork(int directory);

private:
    void create();
    void openHidden();
    // Draws hidden names until `make` succeeds under one (a name already
    // taken, EEXIST, is drawn again) and keeps it as the temporary name.
    template <class Make>
    void takeHiddenName(Make make);
    void refuseOddTarget(const char* what);
    void nameUnnamed();
    void renameIntoPlace();
    void requireOpen() const;
    [[noreturn]] void fail(const char* what, int error);
    void discard() noexcept;

    int FDirectory = -1;
    bool FOwnsDirectory = false;
    std::string FName;
    std::string FShownPath;
    Options FOptions;
    int FFile = -1;
    std::string FTemporaryName;  // a hidden name the file has now, if any
};

}  // namespace qel
