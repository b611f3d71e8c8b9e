#pragma once
// Blowfish's constant initial tables (read-only, shared by all instances).

#include <cstdint>

extern const uint32_t InitialPArray[18];
extern const uint32_t InitialSBoxes[4][256];
