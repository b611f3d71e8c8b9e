/*
 * Keys a Blowfish cipher with one row's key, runs CBC over that row's bytes and wipes the cipher
 * again. PageDecipherer checks the size, derives the key from its prefix and the row id, and hands
 * both to decipherPage or encipherPage; the string overloads go through the pointer ones.
 * decipherPage shares its second half, decipherKeyedPage, with callers that have keyed the cipher
 * themselves.
 */
#include "pages/PageCipher.h"

#include "crypto/QELblowfish.h"
#include "crypto/QELcrypt2.h"

#include <limits>
#include <stdexcept>

namespace qel {

namespace {

// Wipes the cipher on every way out of a row, an exception included.
class CipherWipe {
public:
    explicit CipherWipe(TQEL_blowfish& cipher) : FCipher(cipher) {}
    ~CipherWipe() {
        // decipherPage and decipherKeyedPage each guard the same cipher, so two guards end for one
        // row; the check skips a cipher that holds no key.
        if (FCipher.Initialized()) FCipher.Wipe();
    }
    CipherWipe(const CipherWipe&) = delete;
    CipherWipe& operator=(const CipherWipe&) = delete;

private:
    TQEL_blowfish& FCipher;
};

}  // namespace

uint32_t pageByteCount(size_t count) {
    // Checked before the narrowing cast, which would turn 4 GiB + 1 into 1.
    if (count > std::numeric_limits<uint32_t>::max())
        throw std::length_error("A stored page is larger than 4 GiB - 1 bytes");
    return uint32_t(count);
}

void decipherPage(TQEL_blowfish& cipher, const char key[RowKeyLength], const void* stored, void* page, uint32_t count) {
    if (count == 0) return;
    // Set up before Init so that an exception from Init also leaves through the wipe.
    CipherWipe wipe(cipher);
    cipher.Init(key, RowKeyBits, nullptr);
    decipherKeyedPage(cipher, stored, page, count);
}

void decipherKeyedPage(TQEL_blowfish& cipher, const void* stored, void* page, uint32_t count) {
    CipherWipe wipe(cipher);
    cipher.DecryptCBC(stored, page, count);
}

void encipherPage(TQEL_blowfish& cipher, const char key[RowKeyLength], const void* page, void* stored, uint32_t count) {
    if (count == 0) return;
    CipherWipe wipe(cipher);
    cipher.Init(key, RowKeyBits, nullptr);
    cipher.EncryptCBC(page, stored, count);
}

PageDecipherer::PageDecipherer(std::string_view contentKeyPrefix)
    : FPrefix(contentKeyPrefix), FCipher(new TQEL_blowfish(nullptr)) {}

PageDecipherer::~PageDecipherer() {
    WipeBytes(FPrefix.data(), 0, FPrefix.size());
    delete FCipher;
}

void PageDecipherer::decipher(int32_t id, const void* stored, void* page, size_t count) {
    const uint32_t n = pageByteCount(count);
    if (n == 0) return;
    char key[RowKeyLength];
    rowKey(FPrefix, id, key);
    decipherPage(*FCipher, key, stored, page, n);
    WipeBytes(key, 0, sizeof key);
}

void PageDecipherer::encipher(int32_t id, const void* page, void* stored, size_t count) {
    const uint32_t n = pageByteCount(count);
    if (n == 0) return;
    char key[RowKeyLength];
    rowKey(FPrefix, id, key);
    encipherPage(*FCipher, key, page, stored, n);
    WipeBytes(key, 0, sizeof key);
}

std::string PageDecipherer::decipher(int32_t id, std::string_view stored) {
    // Sized up front, because the cipher writes exactly as many bytes as it reads.
    std::string page(stored.size(), '\0');
    decipher(id, stored.data(), page.data(), stored.size());
    return page;
}

std::string PageDecipherer::encipher(int32_t id, std::string_view page) {
    std::string stored(page.size(), '\0');
    encipher(id, page.data(), stored.data(), page.size());
    return stored;
}

}  // namespace qel
