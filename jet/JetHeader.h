#pragma once
// The first page of a Jet file: format version, page size, and the database
// password kept (obscured) in it. Nothing here touches libmdb, so the checks
// run before libmdb ever sees the file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel {

struct JetHeader {
    int version = 0;      // 3 (Access 97) or 4 (Access 2000 to 2003)
    size_t pageSize = 0;  // 2048 or 4096
};

// The bytes a header check needs: the whole header area of either version.
constexpr size_t kJetHeaderBytes = 0x18 + 128;

// What the first bytes of a file say it is. 20 bytes are enough to tell.
enum class JetFileKind { Jet, Ace, Other };
JetFileKind jetFileKind(const uint8_t* start, size_t size);

// Reads the version from `page` (the file's first bytes, `size` of them).
// Throws EJetError naming `fileName` when they are not a Jet 3 or Jet 4 header.
JetHeader parseJetHeader(const uint8_t* page, size_t size, const std::string& fileName);

enum class PasswordCheck { NoPassword, Matches, Wrong };

// Compares `given` (UTF-8) with the database password in the header. A file
// without one gives NoPassword whatever is given. Throws EJetError naming
// `fileName` when the header's creation date, which masks a Jet 4 password,
// cannot be a date.
PasswordCheck checkDatabasePassword(const uint8_t* page, size_t size, const JetHeader& header, const std::string& given,
                                    const std::string& fileName);

}  // namespace qel
