#pragma once
// Test-only views of the cipher components: their protected state opened to the
// tests, and the facts the shared 64-bit block cipher tests need of each cipher.

#include <gmock/gmock.h>

#include <cstdint>

#include "crypto/QELblowfish.h"

// TQEL_blowfish with its key schedule and chaining state open to the tests.
class BlowfishProbe : public TQEL_blowfish {
public:
    explicit BlowfishProbe(TComponent* owner = nullptr) : TQEL_blowfish(owner) {}
    using TQEL_blowfish::ChainValue;
    using TQEL_blowfish::PArray;
    using TQEL_blowfish::SBoxes;
    using TQEL_blowfish::StoredIV;

    // Names the block vectors (blowfish.vec) and the cipher's sections of modes.vec.
    static constexpr const char* VectorName = "blowfish";

    // Every byte of the key schedule (P-array and S-boxes) equals `byte`.
    bool KeyMaterialIs(uint8_t byte) const;
    bool SameKeyMaterialAs(const BlowfishProbe& other) const;
};

// A probe with the base class's plain block-by-block batch and CBC paths in
// place of the cipher's own interleaved or register-chained ones: every hook a
// cipher may override (the base's CBC decryption then hands its blocks to the
// plain batch below).
template <class Probe>
class PlainPaths : public Probe {
protected:
    void EncryptBatch(const uint8_t* in, uint8_t* out) override { TQEL_blockcipher64::EncryptBatch(in, out); }
    void DecryptBatch(const uint8_t* in, uint8_t* out) override { TQEL_blockcipher64::DecryptBatch(in, out); }
    void EncryptCBCBlocks(const uint8_t* in, uint8_t* out, uint32_t blocks) override {
        TQEL_blockcipher64::EncryptCBCBlocks(in, out, blocks);
    }
    void DecryptCBCBlocks(const uint8_t* in, uint8_t* out, uint32_t blocks) override {
        TQEL_blockcipher64::DecryptCBCBlocks(in, out, blocks);
    }
};

// The refusal of a cipher or mode routine on a component that holds no key.
inline auto ThrowsNotInitialized() {
    return testing::ThrowsMessage<EQEL_blockcipher>(testing::StrEq("Cipher not initialized"));
}
