#pragma once
// The stored-content recipe of one row built from OpenSSL's libcrypto alone:
// MD5 of prefix + decimal Id, the 32 lowercase hex characters as a 256-bit
// Blowfish key (BF_set_key), the vector E(zero block), BF_cbc_encrypt over the
// whole blocks and the short-final-block rule (out = in ^ E(last cipher block)).
// The peer of the project's page engine in the qel and batch measurements.

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

class OpenSslRecipe {
public:
    explicit OpenSslRecipe(std::string prefix);
    ~OpenSslRecipe();
    OpenSslRecipe(const OpenSslRecipe&) = delete;
    OpenSslRecipe& operator=(const OpenSslRecipe&) = delete;

    // size bytes from stored into page (distinct areas); nothing for size 0.
    void decipher(int32_t id, const uint8_t* stored, uint8_t* page, size_t size);

private:
    std::string Prefix;
};

// The content key prefix from the environment variable QEL_CONTENT_KEY_PREFIX,
// as the viewer and qel read it; throws std::runtime_error when it is unset.
std::string PrefixFromEnvironment();

}  // namespace bench
