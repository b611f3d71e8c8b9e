/*
 * Turns a prefix and a row Id into the key characters by hashing their joined text with MD5 and
 * spelling the digest in hexadecimal.
 */
#include "pages/RowKey.h"

#include "crypto/QELcrypt2.h"
#include "crypto/QELmd5.h"

#include <string>

namespace qel {

void lowerHexKey(const uint8_t digest[16], char key[RowKeyLength]) {
    static const char HexDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        key[2 * i] = HexDigits[digest[i] >> 4];
        key[2 * i + 1] = HexDigits[digest[i] & 0x0F];
    }
}

void rowKey(std::string_view prefix, int32_t id, char key[RowKeyLength]) {
    std::string keyText;
    // A 32-bit Id takes at most 11 characters (-2147483648), so the text never outgrows this and
    // no reallocation leaves an unwiped copy of the prefix behind.
    keyText.reserve(prefix.size() + 12);
    keyText.append(prefix);
    keyText += std::to_string(id);
    uint8_t digest[16];
    {
        TQEL_md5 md5(nullptr);
        md5.Init();
        md5.UpdateText(keyText);
        md5.Final(digest);
    }
    WipeBytes(keyText.data(), 0, keyText.size());
    lowerHexKey(digest, key);
    WipeBytes(digest, 0, sizeof digest);
}

}  // namespace qel
