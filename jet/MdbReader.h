#pragma once
// Copies tables of a Jet file into a snapshot through libmdb, in this process.
// libmdb is a C library that trusts the file; openJetDatabase runs this in a
// helper process (qel-jet-reader) so that a crash or a hang in it cannot reach the caller.

#include <cstdint>
#include <string>
#include <vector>

#include "jet/JetSnapshot.h"

namespace qel {

struct JetContentLimits {
    uint64_t maxValueBytes = uint64_t(256) << 20;   // one long value
    uint64_t maxSnapshotBytes = uint64_t(1) << 30;  // all values of all tables together
};

// Opens `path` read-only and copies the tables named in `tableNames` (in that
// order), or every user table in catalog order when it is empty. Throws
// EJetError saying what is wrong (without the file name: the caller adds it).
JetSnapshot readJetSnapshot(const std::string& path, const std::vector<std::string>& tableNames,
                            const JetContentLimits& limits);

}  // namespace qel
