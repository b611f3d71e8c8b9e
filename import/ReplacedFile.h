#pragma once
// An SQLite file that qel import --replace puts a new database in place of.
// Replacing a file that another program is in the middle of (a killed
// writer's hot "-journal", a "-wal" that a reader or a killed writer left)
// would cut that state off from its database, so such a file is refused, and so
// is one that put would refuse to write (no write permission). While the new
// file is renamed over it the old one is held with SQLite's own exclusive lock
// and kept under a second name, removed only once the new file passed SQLite's
// check under the destination's name.

#include <QString>

#include <sys/types.h>

struct sqlite3;

namespace qel {

class ReplacedFile {
public:
    // Throws DataError naming the file and what is in the way.
    explicit ReplacedFile(const QString& path);
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // The permission bits the new file takes over.
    mode_t mode() const { return FMode; }
    // Renames `newFile` over the destination; throws DataError with the
    // destination as it was when the renamed file does not pass the check.
    void replaceWith(const QString& newFile);

private:
    void release();

    QString FPath;
    mode_t FMode = 0600;
    sqlite3* FHold = nullptr;
};

}  // namespace qel
