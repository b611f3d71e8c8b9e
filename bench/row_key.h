#pragma once
// The key of a stored row: the MD5 digest of the content key prefix followed by
// the row's Id in decimal, written as 32 lowercase hexadecimal characters, which
// are themselves the 32 bytes of the 256-bit Blowfish key.

#include <cstdint>
#include <string>

#include "QELmd5.h"

namespace bench {

inline void LowerHexKey(const uint8_t digest[16], char key[32]) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        key[2 * i] = digits[digest[i] >> 4];
        key[2 * i + 1] = digits[digest[i] & 15];
    }
}

// With a fresh MD5 component, as the viewer makes one for every row.
inline void RowKey(const std::string& prefix, int32_t id, char key[32]) {
    TQEL_md5 md5(nullptr);
    uint8_t digest[16];
    md5.Init();
    md5.UpdateText(prefix + std::to_string(id));
    md5.Final(digest);
    LowerHexKey(digest, key);
}

}  // namespace bench
