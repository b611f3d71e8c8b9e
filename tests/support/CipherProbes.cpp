/*
 * Checks the whole key schedule of a cipher, P-array and S-boxes together, against one repeated
 * byte or against another probe's schedule, so a difference in either table makes the answer
 * false.
 */
#include "tests/support/CipherProbes.h"

#include <cstring>

bool BlowfishProbe::KeyMaterialIs(uint8_t byte) const {
    const auto* p = reinterpret_cast<const uint8_t*>(PArray);
    const auto* s = reinterpret_cast<const uint8_t*>(SBoxes);
    for (size_t i = 0; i < sizeof PArray; ++i)
        if (p[i] != byte) return false;
    for (size_t i = 0; i < sizeof SBoxes; ++i)
        if (s[i] != byte) return false;
    return true;
}

bool BlowfishProbe::SameKeyMaterialAs(const BlowfishProbe& other) const {
    return std::memcmp(PArray, other.PArray, sizeof PArray) == 0 &&
           std::memcmp(SBoxes, other.SBoxes, sizeof SBoxes) == 0;
}
