/*
 * Deciphers one row per call, deriving key, schedule and vector afresh from the kept prefix and
 * the row's Id, so rows may come in any order.
 */
#include "bench/qel/openssl_recipe.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/md5.h>

#include <cstdlib>
#include <stdexcept>

namespace bench {

OpenSslRecipe::OpenSslRecipe(std::string prefix) : Prefix(std::move(prefix)) {}

OpenSslRecipe::~OpenSslRecipe() {
    OPENSSL_cleanse(Prefix.data(), Prefix.size());
}

void OpenSslRecipe::decipher(int32_t id, const uint8_t* stored, uint8_t* page, size_t size) {
    // An empty blob may come with a null pointer, so leave before any work.
    if (size == 0) return;
    std::string text = Prefix + std::to_string(id);
    uint8_t digest[16];
    MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    OPENSSL_cleanse(text.data(), text.size());
    static const char hex[] = "0123456789abcdef";
    uint8_t key[32];
    for (int i = 0; i < 16; ++i) {
        // High nibble first: 0x3f gives '3', then 'f'.
        key[2 * i] = static_cast<uint8_t>(hex[digest[i] >> 4]);
        key[2 * i + 1] = static_cast<uint8_t>(hex[digest[i] & 15]);
    }
    BF_KEY schedule;
    BF_set_key(&schedule, sizeof key, key);
    uint8_t cv[8] = {};
    BF_ecb_encrypt(cv, cv, &schedule, BF_ENCRYPT);
    const size_t whole = size / 8 * 8;
    // This leaves the last cipher block in cv, which the tail below needs.
    if (whole > 0) BF_cbc_encrypt(stored, page, static_cast<long>(whole), &schedule, cv, BF_DECRYPT);
    // With size 20, whole is 16 and 4 bytes remain; below 8, cv is still E(zero block).
    if (whole < size) {
        BF_ecb_encrypt(cv, cv, &schedule, BF_ENCRYPT);
        for (size_t j = whole; j < size; ++j) page[j] = stored[j] ^ cv[j - whole];
    }
    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(digest, sizeof digest);
}

std::string PrefixFromEnvironment() {
    const char* prefix = std::getenv("QEL_CONTENT_KEY_PREFIX");
    // An empty value counts as unset.
    if (!prefix || !*prefix) throw std::runtime_error("QEL_CONTENT_KEY_PREFIX is not set");
    return prefix;
}

}  // namespace bench
