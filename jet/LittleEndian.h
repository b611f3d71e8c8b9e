#pragma once
// Little-endian reads from byte buffers, as every Jet structure is stored.

#include <cstdint>
#include <cstring>

namespace qel {

inline uint16_t readLe16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t readLe64(const uint8_t* p) {
    return uint64_t(readLe32(p)) | (uint64_t(readLe32(p + 4)) << 32);
}

inline float readLeFloat(const uint8_t* p) {
    const uint32_t bits = readLe32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline double readLeDouble(const uint8_t* p) {
    const uint64_t bits = readLe64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace qel
