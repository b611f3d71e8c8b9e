#pragma once
// Writers, a rekey there and back, and readers on one bank at once, each
// thread with a connection of its own: the writers take the prefix from the
// "settings" (shared here) that the rekey changes after each commit, as the
// commands do. Afterwards every row must decipher under the final prefix to
// the last page a successful write put there.

#include <QString>

#include <cstdint>
#include <string>

namespace qeltest::write {

struct MixedLoadOutcome {
    int64_t writes = 0;   // puts that reported success
    int64_t refused = 0;  // puts refused for the prefix (the rekey came first)
    int64_t failed = 0;   // puts that failed otherwise (a lock waited for too long)
    int64_t rekeys = 0;   // committed
    int64_t reads = 0;    // whole reads of both tables
    int64_t rowsChecked = 0;
    QString fault;  // empty when every row and every read was as it should be
};

// A bank made by generatedDatabase() under `prefix` (`tasks`, `pageSize`).
// `oneStateAcrossTables`: a read must see both tables under one prefix (else
// each table under one).
MixedLoadOutcome runMixedLoad(const QString& location, const std::string& prefix, const std::string& otherPrefix,
                              int tasks, int pageSize, int writers, bool oneStateAcrossTables);

}  // namespace qeltest::write
