#pragma once
// A snapshot as bytes, to carry it from the reading helper process to its
// parent. The parent trusts nothing it receives: every count and length is
// checked against the bytes actually there.

#include <string>
#include <string_view>

#include "jet/JetSnapshot.h"

namespace qel {

std::string serializeSnapshot(const JetSnapshot& snapshot);

// Throws EJetError when `bytes` is not a whole, well-formed snapshot, or when
// its values would take more than `maxSnapshotBytes` (counted as SnapshotBudget
// counts them: a value one byte long on the wire takes far more in memory).
JetSnapshot deserializeSnapshot(std::string_view bytes, uint64_t maxSnapshotBytes);

}  // namespace qel
