#pragma once
// PageFile: a file of the window's (a page, the settings) written whole or not
// at all (WholeFile.h): under a hidden owner-only name beside the target, held
// under an exclusive lock while written, renamed over the target by finish().
// A link at the target is replaced, not written through; the target must be
// absent, a regular file or a symbolic link, and a FIFO, device, socket or
// directory is refused without being opened. Every failure throws
// PageFileError naming the path and the system's reason.

#include "files/WholeFile.h"

#include <QString>

namespace qel {

using PageFileError = FileError;

class PageFile {
public:
    enum class Sync {
        Cached,  // finish() leaves the bytes to the system's cache (pages shown at once)
        ToDisk,  // finish() waits until the bytes are on the disk (data the user keeps)
    };

    explicit PageFile(const QString& path, Sync sync = Sync::Cached);

    void write(const char* bytes, qint64 count) { FFile.write(std::string_view(bytes, size_t(count))); }
    // Completes the file and puts it in place of the target; after this the
    // destructor leaves it alone. Throws when any of it fails.
    void finish() { FFile.finish(); }

    QString path() const { return FPath; }

private:
    QString FPath;
    WholeFile FFile;
};

}  // namespace qel
