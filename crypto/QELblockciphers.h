#pragma once
// TQEL_blockcipher64: everything a cipher with 8-byte blocks needs on top of its
// key schedule and single-block transforms: the initialisation vector (derived as
// E(zero block) when none is given), the chaining value kept between calls,
// and the five chaining modes.

#include <cstdint>

#include "QELcrypt2.h"

class TQEL_blockcipher64 : public TQEL_blockcipher {
public:
    explicit TQEL_blockcipher64(TComponent* AOwner);

    // Vector: 8 bytes, or nullptr to derive StoredIV = E(00 x 8) under the new key.
    void Init(const void* Key, uint32_t KeyBits, const void* Vector) override;
    void Wipe() override;
    void Reset() override;
    int32_t GetBlockSize() const override { return 64; }
    void SetIV(const void* Value) override;
    void GetIV(void* Value) override;

    void EncryptCBC(const void* Input, void* Output, uint32_t Count) override;
    void DecryptCBC(const void* Input, void* Output, uint32_t Count) override;
    void EncryptCFB8bit(const void* Input, void* Output, uint32_t Count) override;
    void DecryptCFB8bit(const void* Input, void* Output, uint32_t Count) override;
    void EncryptCFBblock(const void* Input, void* Output, uint32_t Count) override;
    void DecryptCFBblock(const void* Input, void* Output, uint32_t Count) override;
    void EncryptOFB(const void* Input, void* Output, uint32_t Count) override;
    void DecryptOFB(const void* Input, void* Output, uint32_t Count) override;
    void EncryptCTR(const void* Input, void* Output, uint32_t Count) override;
    void DecryptCTR(const void* Input, void* Output, uint32_t Count) override;

protected:
    // Blocks the parallel directions (CBC and CFB-block decryption, CTR) hand over
    // at once. A concrete cipher may override the batch transforms to interleave
    // the blocks; the defaults call the single-block transforms one by one.
    static constexpr uint32_t BatchBlocks = 4;
    virtual void EncryptBatch(const uint8_t* Input, uint8_t* Output);  // BatchBlocks blocks
    virtual void DecryptBatch(const uint8_t* Input, uint8_t* Output);  // BatchBlocks blocks
    // The whole blocks of cmCBC encryption, a serial chain through ChainValue. The
    // default goes through EncryptBlock; a concrete cipher may keep the chain in
    // registers instead.
    virtual void EncryptCBCBlocks(const uint8_t* Input, uint8_t* Output, uint32_t Blocks);
    // The whole blocks of cmCBC decryption, P(i) = D(C(i)) ^ C(i-1), from and to
    // ChainValue; Output may be Input. The default hands BatchBlocks blocks at a
    // time to DecryptBatch; a concrete cipher may fold the chaining into its own
    // interleaved loop instead.
    virtual void DecryptCBCBlocks(const uint8_t* Input, uint8_t* Output, uint32_t Blocks);

    // Adds 1 to ChainValue read as a big-endian 64-bit number, wrapping at 2^64.
    void IncrementCounter();

    // Raises EQEL_blockcipher "Cipher not initialized" unless initialised.
    void RequireInitialized() const {
        if (!FInitialized) ThrowNotInitialized();
    }
    [[noreturn]] static void ThrowNotInitialized();

    uint8_t StoredIV[8];
    uint8_t ChainValue[8];

private:
    // The shared tail rule of CBC, CFB-block and OFB: CV := E(CV); out := in ^ CV[0..r).
    void CipherTail(const uint8_t* Input, uint8_t* Output, uint32_t TailCount);
    // cmCBC either way: the whole blocks through Blocks (a virtual hook above),
    // then the tail rule.
    using CBCBlocks = void (TQEL_blockcipher64::*)(const uint8_t*, uint8_t*, uint32_t);
    void CipherCBC(const void* Input, void* Output, uint32_t Count, CBCBlocks Blocks);
};
