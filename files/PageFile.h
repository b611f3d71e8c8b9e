#pragma once
// PageFile: one file written whole or not at all. The bytes go to a new hidden
// file beside the target (".<name>.XXXXXX"), created owner-only (0600) and held
// under an exclusive lock while written; finish() renames it over the target in
// one step. So a reader sees the old file or the new one, never a part; a link
// at the target is replaced, not written through; and a PageFile destroyed
// without finish() (an error, an exception) removes its temporary and leaves
// the old file as it was.
//
// The target must be absent, a regular file or a symbolic link (which is
// replaced); a FIFO, device, socket or directory is refused without being
// opened. Every failure throws PageFileError naming the path and the system's
// reason.

#include "rtl/Exception.h"

#include <QString>

class PageFileError : public Exception {
public:
    explicit PageFileError(const QString& message) : Exception(message.toStdString()) {}
};

class PageFile {
public:
    enum class Sync {
        Cached,  // finish() leaves the bytes to the system's cache (pages shown at once)
        ToDisk,  // finish() waits until the bytes are on the disk (data the user keeps)
    };

    explicit PageFile(const QString& path, Sync sync = Sync::Cached);
    ~PageFile();

    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    void write(const char* bytes, qint64 count);
    // Completes the file and puts it in place of the target; after this the
    // destructor leaves it alone. Throws when any of it fails.
    void finish();

    QString path() const { return FPath; }

private:
    [[noreturn]] void fail(const QString& what, int error);
    void discard() noexcept;

    QString FPath;
    Sync FSync;
    int FDirectory = -1;  // the target's directory, held so that both names refer to it
    int FFile = -1;       // the temporary
    QByteArray FName;     // the target's name in FDirectory
    QByteArray FTemporaryName;
};
