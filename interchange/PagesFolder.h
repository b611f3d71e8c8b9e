#pragma once
// A bank as a folder of files, the layout `qel export --layout pages` writes
// and `qel import DIR` reads:
//   tasks/<Id>.htm, answers/<Id>.htm  each page's bytes, deciphered, as stored
//   bank.json                         the rows in table order, one per line:
//     {
//     "tasks": [
//     {"Caption":"Ohm's law","Id":1,"Score":2},
//     ...
//     ],
//     "answers": [
//     {"Caption":"4 A","Id":101,"IsRight":true,"TaskID":1},
//     ...
//     ]
//     }
// A row without "Id" gets a new one in the bank; its page is then named by
// "Page" (a path inside the folder), which any row may give. IsRight is true
// or false, 1 or 0, or those as words; Score is a whole number or null.

#include "interchange/BankRecords.h"
#include "rtl/Exception.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace qel::interchange {

// Names the file (and the manifest's line) and what is wrong.
class FolderError : public Exception {
public:
    using Exception::Exception;
};

inline const QString ManifestName = QStringLiteral("bank.json");

struct FolderCounts {
    int64_t tasks = 0;
    int64_t answers = 0;
};

// Writes every record of `source` into `directory` (which must exist, and is
// written into as qel export writes: each file whole, owner-only). `written`
// is told after each task. Throws FolderError, FileError, DataError.
FolderCounts writePagesFolder(RecordSource& source, const QString& directory,
                              const std::function<void(const FolderCounts&)>& written = {});

// Checks the whole folder first (the manifest, every page named and present,
// no page left unnamed, no Id twice, every answer's task there), then hands
// the tasks to `sink` in manifest order, each with its answers. Throws
// FolderError before the first task when the folder is not right.
FolderCounts readPagesFolder(const QString& directory, RecordSink& sink);

}  // namespace qel::interchange
