#pragma once
// The stored-content recipe of one row, on a given Blowfish component: Init
// with the row's 32 key characters (256 bits) and no vector, so the vector is
// the encryption of a zero block; CBC with the short-final-block rule, as many
// page bytes as stored bytes; the cipher wiped on every way out. A count of 0
// leaves the cipher untouched.
//
// PageDecipherer bundles the recipe with the key derivation (RowKey.h) and a
// cipher of its own, for code that deciphers rows outside the window.

#include "pages/RowKey.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TQEL_blowfish;

namespace qel {

void decipherPage(TQEL_blowfish& cipher, const char key[RowKeyLength], const void* stored, void* page, uint32_t count);
// The same recipe split for batches that key several ciphers at once: a row's
// key is RowKeyBits long and keys the cipher with Init(key, RowKeyBits, nullptr)
// (or TQEL_blowfish::InitMany); decipherKeyedPage then does the rest and wipes
// the cipher.
constexpr uint32_t RowKeyBits = RowKeyLength * 8;
void decipherKeyedPage(TQEL_blowfish& cipher, const void* stored, void* page, uint32_t count);
// A stored page's byte count as the cipher takes it; std::length_error beyond 4 GiB - 1.
uint32_t pageByteCount(size_t count);
// The inverse: what is stored for a page.
void encipherPage(TQEL_blowfish& cipher, const char key[RowKeyLength], const void* page, void* stored, uint32_t count);

class PageDecipherer {
public:
    // The prefix is copied and wiped again on destruction.
    explicit PageDecipherer(std::string_view contentKeyPrefix);
    ~PageDecipherer();
    PageDecipherer(const PageDecipherer&) = delete;
    PageDecipherer& operator=(const PageDecipherer&) = delete;

    // count bytes from stored into page (which may be the same area). Throws
    // std::length_error for a count beyond 4 GiB - 1.
    void decipher(int32_t id, const void* stored, void* page, size_t count);
    void encipher(int32_t id, const void* page, void* stored, size_t count);
    std::string decipher(int32_t id, std::string_view stored);
    std::string encipher(int32_t id, std::string_view page);

private:
    std::string FPrefix;
    TQEL_blowfish* FCipher;
};

}  // namespace qel
