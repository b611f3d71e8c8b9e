// Text encryption of the cipher family: the cipher bytes of a text in Base64 form.

#include <cstdint>
#include <stdexcept>

#include "QELbase64.h"
#include "QELcrypt2.h"

namespace {

// The byte-area operations count in 32 bits; a longer text must not be cut short silently.
uint32_t TextLength(const std::string& text) {
    if (text.size() > UINT32_MAX) throw std::length_error("Text longer than 4 GiB");
    return static_cast<uint32_t>(text.size());
}

}  // namespace

std::string TQEL_cipher::EncryptText(const std::string& Text) {
    std::string cipherBytes(Text.size(), '\0');
    Encrypt(Text.data(), cipherBytes.data(), TextLength(Text));
    return Base64EncodeText(cipherBytes);
}

std::string TQEL_cipher::DecryptText(const std::string& Text) {
    std::string bytes = Base64DecodeText(Text);
    Decrypt(bytes.data(), bytes.data(), TextLength(bytes));
    return bytes;
}

// A block cipher enciphers texts in 8-bit cipher feedback, whatever CipherMode says:
// the cipher bytes are exactly as many as the text bytes, for any length.
std::string TQEL_blockcipher::EncryptText(const std::string& Text) {
    std::string cipherBytes(Text.size(), '\0');
    EncryptCFB8bit(Text.data(), cipherBytes.data(), TextLength(Text));
    return Base64EncodeText(cipherBytes);
}

std::string TQEL_blockcipher::DecryptText(const std::string& Text) {
    std::string bytes = Base64DecodeText(Text);
    DecryptCFB8bit(bytes.data(), bytes.data(), TextLength(bytes));
    return bytes;
}
