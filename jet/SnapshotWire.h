#pragma once
// A snapshot as bytes, to carry it from the reading helper process to its
// parent. The parent trusts nothing it receives: every count and length is
// checked against the bytes actually there.

#include <string>
#include <string_view>

#include "jet/JetSnapshot.h"

std::string serializeSnapshot(const JetSnapshot& snapshot);

// Throws EJetError when `bytes` is not a whole, well-formed snapshot.
JetSnapshot deserializeSnapshot(std::string_view bytes);
