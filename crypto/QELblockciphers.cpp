/*
 * Runs a 64-bit block cipher in the modes CBC, CFB (8-bit and block feedback), OFB and CTR. Init
 * schedules the key and settles the start vector in StoredIV; ChainValue begins as its copy and is
 * moved on by each mode, until Reset brings the start vector back. A message may therefore be
 * passed in several calls, as long as each but the last is a multiple of eight bytes; 8-bit CFB
 * takes any lengths. The modes differ only in how they combine ChainValue, the data and the block
 * and batch methods.
 */
#include "QELblockciphers.h"

#include <cstring>

#include "QELconst.h"

namespace {

constexpr uint32_t B = 8;  // block length in bytes

inline void Xor8(uint8_t* target, const uint8_t* mask) {
    // Goes through memcpy because the pointers may be unaligned. XOR works bit by bit, so the byte
    // order of the machine does not matter.
    uint64_t t, m;
    std::memcpy(&t, target, 8);
    std::memcpy(&m, mask, 8);
    t ^= m;
    std::memcpy(target, &t, 8);
}

}  // namespace

TQEL_blockcipher64::TQEL_blockcipher64(TComponent* AOwner) : TQEL_blockcipher(AOwner) {
    WipeBytes(StoredIV, QELconst::CipherWipeByte, sizeof StoredIV);
    WipeBytes(ChainValue, QELconst::CipherWipeByte, sizeof ChainValue);
}

void TQEL_blockcipher64::ThrowNotInitialized() {
    throw EQEL_blockcipher(QELconst::CipherNotInitialized);
}

void TQEL_blockcipher64::Init(const void* Key, uint32_t KeyBits, const void* Vector) {
    TQEL_cipher::Init(Key, KeyBits, Vector);
    // Must come before the vector is settled: the branch without a Vector already encrypts with
    // this key.
    ScheduleKey(Key, KeyBits);
    if (Vector) {
        std::memcpy(StoredIV, Vector, B);
    } else {
        // Without a Vector the start vector is eight zero bytes encrypted under the key, so the
        // same key gives the same start vector each time.
        std::memset(StoredIV, 0, B);
        EncryptBlock(StoredIV, StoredIV);
    }
    Reset();
}

void TQEL_blockcipher64::Wipe() {
    WipeBytes(StoredIV, QELconst::CipherWipeByte, sizeof StoredIV);
    WipeBytes(ChainValue, QELconst::CipherWipeByte, sizeof ChainValue);
    TQEL_cipher::Wipe();
}

void TQEL_blockcipher64::Reset() {
    RequireInitialized();
    std::memcpy(ChainValue, StoredIV, B);
}

// Replaces the start vector as well as the chaining value, so a later Reset returns to this value
// and not to the one from Init.
void TQEL_blockcipher64::SetIV(const void* Value) {
    RequireInitialized();
    std::memcpy(StoredIV, Value, B);
    Reset();
}

// Gives the current chaining value, not StoredIV: after whole CBC blocks that is the last
// ciphertext block.
void TQEL_blockcipher64::GetIV(void* Value) {
    RequireInitialized();
    std::memcpy(Value, ChainValue, B);
}

// Counts big-endian: byte 7 is the lowest, and a byte that wraps to 0 carries into the one before
// it. An ending of 00 FF becomes 01 00, and eight bytes of FF wrap to all zeros.
void TQEL_blockcipher64::IncrementCounter() {
    int i = 7;
    ++ChainValue[i];
    while (i > 0 && ChainValue[i] == 0) {
        --i;
        ++ChainValue[i];
    }
}

// The CFB and CTR code calls this with Input equal to Output, so any replacement must allow that.
void TQEL_blockcipher64::EncryptBatch(const uint8_t* Input, uint8_t* Output) {
    for (uint32_t k = 0; k < BatchBlocks; ++k) EncryptBlock(Input + k * B, Output + k * B);
}

void TQEL_blockcipher64::DecryptBatch(const uint8_t* Input, uint8_t* Output) {
    for (uint32_t k = 0; k < BatchBlocks; ++k) DecryptBlock(Input + k * B, Output + k * B);
}

// Ciphers the last 1 to 7 bytes as a stream, so the output is as long as the input and the same
// code serves both directions. Of 20 bytes, 16 go through the mode's blocks and 4 through here.
// The unused keystream bytes are not kept, so only the last call of a message may end in a tail.
void TQEL_blockcipher64::CipherTail(const uint8_t* Input, uint8_t* Output, uint32_t TailCount) {
    EncryptBlock(ChainValue, ChainValue);
    for (uint32_t j = 0; j < TailCount; ++j) Output[j] = static_cast<uint8_t>(Input[j] ^ ChainValue[j]);
}

// ---- cmCBC ----------------------------------------------------------------

void TQEL_blockcipher64::EncryptCBCBlocks(const uint8_t* Input, uint8_t* Output, uint32_t Blocks) {
    uint64_t cv, block;
    std::memcpy(&cv, ChainValue, B);
    for (; Blocks > 0; --Blocks, Input += B, Output += B) {
        std::memcpy(&block, Input, B);
        block ^= cv;
        std::memcpy(Output, &block, B);
        EncryptBlock(Output, Output);
        std::memcpy(&cv, Output, B);
    }
    std::memcpy(ChainValue, &cv, B);
}

// Both directions share this and differ only in the function for whole blocks. Each of those
// leaves the last ciphertext block in ChainValue, so the tail gets the same keystream either way.
void TQEL_blockcipher64::CipherCBC(const void* Input, void* Output, uint32_t Count, CBCBlocks Blocks) {
    RequireInitialized();
    const auto* in = static_cast<const uint8_t*>(Input);
    auto* out = static_cast<uint8_t*>(Output);
    const uint32_t whole = Count / B * B;
    (this->*Blocks)(in, out, Count / B);
    if (Count % B) CipherTail(in + whole, out + whole, Count % B);
}

void TQEL_blockcipher64::EncryptCBC(const void* Input, void* Output, uint32_t Count) {
    CipherCBC(Input, Output, Count, &TQEL_blockcipher64::EncryptCBCBlocks);
}

void TQEL_blockcipher64::DecryptCBCBlocks(const uint8_t* Input, uint8_t* Output, uint32_t Blocks) {
    // The blocks are independent: copy the ciphertext aside first, so that
    // Output may be Input.
    uint8_t saved[BatchBlocks * B];
    for (; Blocks >= BatchBlocks; Blocks -= BatchBlocks, Input += sizeof saved, Output += sizeof saved) {
        std::memcpy(saved, Input, sizeof saved);
        DecryptBatch(saved, Output);
        Xor8(Output, ChainValue);
        // Plaintext block k is the deciphered block XOR ciphertext block k-1. That comes from the
        // saved copy, since Output may already have overwritten Input; block 0 took its own from
        // ChainValue.
        for (uint32_t k = 1; k < BatchBlocks; ++k) Xor8(Output + k * B, saved + (k - 1) * B);
        std::memcpy(ChainValue, saved + (BatchBlocks - 1) * B, B);
    }
    for (; Blocks > 0; --Blocks, Input += B, Output += B) {
        std::memcpy(saved, Input, B);
        DecryptBlock(saved, Output);
        Xor8(Output, ChainValue);
        std::memcpy(ChainValue, saved, B);
    }
}

void TQEL_blockcipher64::DecryptCBC(const void* Input, void* Output, uint32_t Count) {
    CipherCBC(Input, Output, Count, &TQEL_blockcipher64::DecryptCBCBlocks);
}

// ---- cmCFB8bit ------------------------------------------------------------

void TQEL_blockcipher64::EncryptCFB8bit(const void* Input, void* Output, uint32_t Count) {
    RequireInitialized();
    const auto* in = static_cast<const uint8_t*>(Input);
    auto* out = static_cast<uint8_t*>(Output);
    uint8_t keystream[B];
    for (uint32_t j = 0; j < Count; ++j) {
        // One block encryption for each byte: only the first keystream byte is used, then the
        // register moves left by one and takes in the ciphertext byte.
        EncryptBlock(ChainValue, keystream);
        const uint8_t c = static_cast<uint8_t>(in[j] ^ keystream[0]);
        out[j] = c;
        std::memmove(ChainValue, ChainValue + 1, B - 1);
        ChainValue[B - 1] = c;
    }
}

void TQEL_blockcipher64::DecryptCFB8bit(const void* Input, void* Output, uint32_t Count) {
    RequireInitialized();
    const auto* in = static_cast<const uint8_t*>(Input);
    auto* out = static_cast<uint8_t*>(Output);
    uint8_t keystream[B];
    for (uint32_t j = 0; j < Count; ++j) {
        // Read before out[j] is written; in place, the register would otherwise take in plaintext.
        const uint8_t c = in[j];
        EncryptBlock(ChainValue, keystream);
        out[j] = static_cast<uint8_t>(c ^ keystream[0]);
        std::memmove(ChainValue, ChainValue + 1, B - 1);
        ChainValue[B - 1] = c;
    }
}

// ---- cmCFBblock -----------------------------------------------------------

void TQEL_blockcipher64::EncryptCFBblock(const void* Input, void* Output, uint32_t Count) {
    RequireInitialized();
    const auto* in = static_cast<const uint8_t*>(Input);
    auto* out = static_cast<uint8_t*>(Output);
    for (uint32_t n = Count / B; n > 0; --n, in += B, out += B) {
        // ChainValue goes from the previous ciphertext to keystream to the new ciphertext, so in
        // may equal out without another buffer.
        EncryptBlock(ChainValue, ChainValue);
        Xor8(ChainValue, in);
        std::memcpy(out, ChainValue, B);
    }
    if (Count % B) CipherTail(in, out, Count % B);
}

void TQEL_blockcipher64::DecryptCFBblock(const void* Input, void* Output, uint32_t Count) {
    RequireInitialized();
    const auto* in = static_cast<const uint8_t*>(Input);
    auto* out = static_cast<uint8_t*>(Output);
    uint32_t n = Count / B;
    // Keystream block i is E(C(i-1)), C(-1) being the chaining value: independent blocks.
    uint8_t feedback[BatchBlocks * B], saved[BatchBlocks * B];
    for (; n >= BatchBlocks; n -= BatchBlocks, in += sizeof saved, out += sizeof saved) {
        std::memcpy(saved, in, sizeof saved);
        std::memcpy(feedback, ChainValue, B);
        std::memcpy(feedback + B, saved, sizeof saved - B);
        EncryptBatch(feedback, feedback);
        for (uint32_t k = 0; k < BatchBlocks; ++k) Xor8(feedback + k * B, saved + k * B);
        std::memcpy(out, feedback, sizeof feedback);
        std::memcpy(ChainValue, saved + sizeof saved - B, B);
    }
    for (; n > 0; --n, in += B, out += B) {
        std::memcpy(saved, in, B);
        EncryptBlock(ChainValue, ChainValue);
        Xor8(ChainValue, saved);
        std::memcpy(out, ChainValue, B);
        std::memcpy(ChainValue, saved, B);
    }
    if (Count % B) CipherTail(in, out, Count % B);
}

// ---- cmOFB ----------------------------------------------------------------

void TQEL_blockcipher64::EncryptOFB(const void* Input, void* Output, uint32_t Count) {
    RequireInitialized();
    const auto* in = static_cast<const uint8_t*>(Input);
    auto* out = static_cast<uint8_t*>(Output);
    uint8_t block[B];
    for (uint32_t n = Count / B; n > 0; --n, in += B, out += B) {
        // The chaining value is itself the keystream and does not depend on the data, which is why
        // DecryptOFB can run the same code.
        EncryptBlock(ChainValue, ChainValue);
        std::memcpy(block, in, B);
        Xor8(block, ChainValue);
        std::memcpy(out, block, B);
    }
    if (Count % B) CipherTail(in, out, Count % B);
}

void TQEL_blockcipher64::DecryptOFB(const void* Input, void* Output, uint32_t Count) {
    EncryptOFB(Input, Output, Count);
}

// ---- cmCTR ----------------------------------------------------------------

void TQEL_blockcipher64::EncryptCTR(const void* Input, void* Output, uint32_t Count) {
    RequireInitialized();
    const auto* in = static_cast<const uint8_t*>(Input);
    auto* out = static_cast<uint8_t*>(Output);
    uint32_t n = Count / B;
    uint8_t keystream[BatchBlocks * B];
    for (; n >= BatchBlocks; n -= BatchBlocks, in += sizeof keystream, out += sizeof keystream) {
        for (uint32_t k = 0; k < BatchBlocks; ++k) {
            std::memcpy(keystream + k * B, ChainValue, B);
            IncrementCounter();
        }
        EncryptBatch(keystream, keystream);
        for (uint32_t k = 0; k < BatchBlocks; ++k) {
            Xor8(keystream + k * B, in + k * B);
            std::memcpy(out + k * B, keystream + k * B, B);
        }
    }
    for (; n > 0; --n, in += B, out += B) {
        EncryptBlock(ChainValue, keystream);
        IncrementCounter();
        Xor8(keystream, in);
        std::memcpy(out, keystream, B);
    }
    // CipherTail does not fit here, as it would leave keystream in ChainValue where CTR needs a
    // counter. A tail uses up a whole counter value: after 20 bytes the counter has moved on by 3.
    if (const uint32_t r = Count % B) {
        EncryptBlock(ChainValue, keystream);
        IncrementCounter();
        for (uint32_t j = 0; j < r; ++j) out[j] = static_cast<uint8_t>(in[j] ^ keystream[j]);
    }
}

void TQEL_blockcipher64::DecryptCTR(const void* Input, void* Output, uint32_t Count) {
    EncryptCTR(Input, Output, Count);
}
