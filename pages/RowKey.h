#pragma once
// The key of a stored row: MD5 of the content key prefix followed by the row's
// Id in decimal, written as 32 lowercase hexadecimal characters, which are
// themselves the 32 bytes of the row's 256-bit Blowfish key.

#include <cstdint>
#include <string_view>

namespace qel {

constexpr int RowKeyLength = 32;

// Fills key with the row's 32 key characters. A fresh MD5 component hashes the
// key text; the key text and the digest are wiped before returning.
void rowKey(std::string_view prefix, int32_t id, char key[RowKeyLength]);

// The lowercase hexadecimal form of a 16-byte digest.
void lowerHexKey(const uint8_t digest[16], char key[RowKeyLength]);

}  // namespace qel
