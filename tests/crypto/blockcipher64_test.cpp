// The tests every 64-bit block cipher of the family passes: its block vectors,
// the five chaining modes (known answers keyed by cipher and mode, the batched
// paths against a block-by-block reference, every block-aligned split of a long
// message), the refusal while it holds no key, and what a wipe leaves.
// A second cipher joins by adding its probe (CipherProbes.h) to Ciphers below.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/CipherProbes.h"
#include "tests/support/VecFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Tests loop over this list, so a mode left out of it goes untested in each of them. The order has
// no effect on the results.
const TQEL_ciphermode AllModes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR};

// The mode's part of a section name in modes.vec: [<cipher> <mode>].
const char* ModeName(TQEL_ciphermode mode) {
    // The numeric value of the mode is the index, so the names must stand in the order of the
    // enum's values. A mode past the fifth would read beyond the array.
    static const char* const names[] = {"cbc", "cfb8bit", "cfbblock", "ofb", "ctr"};
    return names[mode];
}

// The 32 characters themselves are the key bytes, 256 bits in all; they are not read as hex
// digits. The literal's closing NUL is a 33rd byte that KeyBits, capped at 256, never reaches.
const uint8_t Key32[] = "984f6b47266545b1858f77b57788d6f8";

// Takes the low byte of each draw. The generators are seeded with constants, so a failure repeats,
// but adding or moving a call changes the data drawn after it.
Bytes RandomBytes(std::mt19937& rng, size_t n) {
    Bytes v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Goes through the dispatching Encrypt and Decrypt, so CipherMode picks the routine. It starts
// from the current chaining value and leaves the advanced one behind; callers that need a fresh
// start must call Init, Reset or SetIV first.
Bytes Crypt(TQEL_blockcipher& cipher, bool encrypt, const Bytes& in) {
    Bytes out(in.size());
    if (encrypt)
        cipher.Encrypt(in.data(), out.data(), static_cast<uint32_t>(in.size()));
    else
        cipher.Decrypt(in.data(), out.data(), static_cast<uint32_t>(in.size()));
    return out;
}

// Reads the chaining value through GetIV, which throws on a cipher without a key, so the refusal
// and wipe tests read the ChainValue field instead.
std::string CV(TQEL_blockcipher& cipher) {
    uint8_t cv[8];
    cipher.GetIV(cv);
    return ToHex(cv, 8);
}

// The chaining rules written plainly over single blocks, one block at a time.
Bytes Reference(TQEL_blockcipher& bf, TQEL_ciphermode mode, bool encrypt, const Bytes& in, uint8_t cv[8]) {
    // Only single-block calls are made on the cipher; the chain lives in the caller's cv, which is
    // the start vector on entry and the expected GetIV result on return.
    Bytes out(in.size());
    // Bytes in complete blocks: 95 gives 88, leaving 7 for the tail step below.
    const size_t whole = in.size() / 8 * 8;
    uint8_t k[8];
    // Adds one to cv as a big-endian number. The loop moves left only while a byte wraps to zero:
    // 00 FF at the end becomes 01 00, and eight FF bytes become eight zeros.
    auto increment = [&] {
        for (int i = 7; i >= 0 && ++cv[i] == 0; --i) {
        }
    };
    // Each byte costs one block encryption and uses only the first keystream byte. Any count is
    // whole here, so this mode returns before the tail step.
    if (mode == cmCFB8bit) {
        for (size_t j = 0; j < in.size(); ++j) {
            bf.EncryptBlock(cv, k);
            out[j] = in[j] ^ k[0];
            // Source and destination overlap, which memcpy does not allow.
            std::memmove(cv, cv + 1, 7);
            // The feedback is the cipher byte in both directions: the output when encrypting, the
            // input when decrypting.
            cv[7] = encrypt ? out[j] : in[j];
        }
        return out;
    }
    for (size_t i = 0; i < whole; i += 8) {
        const uint8_t* p = &in[i];
        uint8_t* o = &out[i];
        switch (mode) {
            case cmCBC:
                if (encrypt) {
                    for (int j = 0; j < 8; ++j) k[j] = p[j] ^ cv[j];
                    bf.EncryptBlock(k, o);
                    std::memcpy(cv, o, 8);
                } else {
                    // The decrypted block goes to scratch first because it still needs the XOR
                    // with the previous cipher block, which cv holds until the line after.
                    bf.DecryptBlock(p, k);
                    for (int j = 0; j < 8; ++j) o[j] = k[j] ^ cv[j];
                    std::memcpy(cv, p, 8);
                }
                break;
            case cmCFBblock:
                bf.EncryptBlock(cv, k);
                for (int j = 0; j < 8; ++j) o[j] = p[j] ^ k[j];
                // As in the 8-bit mode, the cipher block is what chains, and it is the input when
                // decrypting.
                std::memcpy(cv, encrypt ? o : p, 8);
                break;
            case cmOFB:
                // The chaining value is encrypted onto itself and is then the keystream, so
                // neither the data nor the direction affects it.
                bf.EncryptBlock(cv, cv);
                for (int j = 0; j < 8; ++j) o[j] = p[j] ^ cv[j];
                break;
            default:  // cmCTR
                // The keystream comes from the counter before it is increased, so the first block
                // uses the start vector itself.
                bf.EncryptBlock(cv, k);
                increment();
                for (int j = 0; j < 8; ++j) o[j] = p[j] ^ k[j];
                break;
        }
    }
    // A short final block is XORed with keystream, even in CBC, so the output keeps the input's
    // length. For 95 bytes, bytes 88 to 94 take k[0] to k[6]. Counter mode spends a whole counter
    // on it; the others leave the encrypted chaining value in cv, with no trace of the tail's
    // cipher bytes.
    if (in.size() > whole) {
        if (mode == cmCTR) {
            bf.EncryptBlock(cv, k);
            increment();
        } else {
            bf.EncryptBlock(cv, cv);
            std::memcpy(k, cv, 8);
        }
        for (size_t j = whole; j < in.size(); ++j) out[j] = in[j] ^ k[j - whole];
    }
    return out;
}

// Each TYPED_TEST below runs once per type in Ciphers. Their bodies are templates, so they must
// reach these members through this->.
template <class Probe>
class BlockCipher64 : public testing::Test {
protected:
    // A key size every cipher of the family takes: 256 bits, or the cipher's maximum.
    uint32_t KeyBits() const { return std::min<uint32_t>(256, static_cast<uint32_t>(Probe().GetMaxKeySize())); }
    std::string Section(TQEL_ciphermode mode) const { return std::string(Probe::VectorName) + " " + ModeName(mode); }
};

using Ciphers = testing::Types<BlowfishProbe>;
TYPED_TEST_SUITE(BlockCipher64, Ciphers);

}  // namespace

// One object takes every record's key in turn, so anything left over from an earlier key schedule
// would show as a wrong block.
TYPED_TEST(BlockCipher64, BlockVectorsBothWaysAlsoInPlace) {
    TypeParam cipher;
    for (const auto& rec : ReadVecFile(std::string(TypeParam::VectorName) + ".vec")) {
        const auto key = rec.Hex("Key"), in = rec.Hex("In"), out = rec.Hex("Out");
        cipher.Init(key.data(), static_cast<uint32_t>(8 * key.size()), nullptr);
        uint8_t block[8];
        cipher.EncryptBlock(in.data(), block);
        EXPECT_EQ(ToHex(block, 8), ToHex(out)) << rec.Where();
        cipher.DecryptBlock(out.data(), block);
        EXPECT_EQ(ToHex(block, 8), ToHex(in)) << rec.Where();
        // The in-place pair chains: the first call turns the block into cipher text, and the
        // second starts from that result and must restore the input.
        std::memcpy(block, in.data(), 8);
        cipher.EncryptBlock(block, block);
        EXPECT_EQ(ToHex(block, 8), ToHex(out)) << rec.Where() << " in place";
        cipher.DecryptBlock(block, block);
        EXPECT_EQ(ToHex(block, 8), ToHex(in)) << rec.Where() << " in place";
    }
}

TYPED_TEST(BlockCipher64, ModeVectorsWithAndWithoutVectorBothWaysAlsoInPlace) {
    TypeParam cipher;
    for (TQEL_ciphermode mode : AllModes) {
        for (const auto& rec : ReadVecSection("modes.vec", this->Section(mode))) {
            const auto key = rec.Hex("Key"), iv = rec.Hex("IV"), in = rec.Hex("In");
            const auto keyBits = static_cast<uint32_t>(8 * key.size());
            // A record with an empty IV asks Init to derive the vector, which a null pointer
            // signals.
            const void* vector = iv.empty() ? nullptr : iv.data();
            cipher.CipherMode = mode;

            cipher.Init(key.data(), keyBits, vector);
            const auto out = Crypt(cipher, true, in);
            EXPECT_EQ(ToHex(out), rec.Text("Out")) << rec.Where();
            EXPECT_EQ(CV(cipher), rec.Text("CV")) << rec.Where();

            // Encryption has moved the chaining value on, so decryption needs the start vector
            // again. Here that comes from a full Init; the in-place run below gets it from Reset.
            cipher.Init(key.data(), keyBits, vector);
            EXPECT_EQ(ToHex(Crypt(cipher, false, out)), ToHex(in)) << rec.Where();
            EXPECT_EQ(CV(cipher), rec.Text("DecCV")) << rec.Where();

            auto buffer = in;
            cipher.Init(key.data(), keyBits, vector);
            cipher.Encrypt(buffer.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
            EXPECT_EQ(ToHex(buffer), rec.Text("Out")) << rec.Where() << " in place";
            cipher.Reset();
            cipher.Decrypt(buffer.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
            EXPECT_EQ(ToHex(buffer), ToHex(in)) << rec.Where() << " in place";
        }
    }
}

// The derived vector must land both in StoredIV, which Reset relies on, and in the current
// chaining value.
TYPED_TEST(BlockCipher64, InitWithoutVectorDerivesTheEncryptedZeroBlock) {
    TypeParam cipher;
    cipher.Init(Key32, this->KeyBits(), nullptr);
    const uint8_t zero[8] = {};
    uint8_t expected[8];
    cipher.EncryptBlock(zero, expected);
    EXPECT_EQ(ToHex(cipher.StoredIV, 8), ToHex(expected, 8));
    EXPECT_EQ(CV(cipher), ToHex(expected, 8));
}

// Both objects run the same checks through the base class. The lengths sit on both sides of four
// blocks (31, 32, 33) and include long runs with a tail, such as 257, which is 32 blocks and one
// byte.
TYPED_TEST(BlockCipher64, LongMessagesMatchTheBlockByBlockRulesInPlaceAndApart) {
    std::mt19937 rng(99);
    TypeParam fast;
    PlainPaths<TypeParam> plainPaths;
    for (TQEL_blockcipher* cipher :
         {static_cast<TQEL_blockcipher*>(&fast), static_cast<TQEL_blockcipher*>(&plainPaths)})
        for (TQEL_ciphermode mode : AllModes) {
            TQEL_blockcipher& bf = *cipher;
            for (size_t len : {0, 1, 31, 32, 33, 64, 95, 257, 1000}) {
                const auto plain = RandomBytes(rng, len);
                const auto iv = RandomBytes(rng, 8);
                // The same random bytes serve as plain text and as cipher text; without padding,
                // any bytes are valid input to decryption.
                for (bool encrypt : {true, false}) {
                    bf.CipherMode = mode;
                    bf.Init(Key32, this->KeyBits(), iv.data());
                    uint8_t cv[8];
                    std::memcpy(cv, iv.data(), 8);
                    // The reference uses the block transforms of the cipher under test, so this
                    // checks chaining alone. The block vectors are what check the transforms.
                    const auto want = Reference(bf, mode, encrypt, plain, cv);
                    bf.Reset();
                    EXPECT_EQ(ToHex(Crypt(bf, encrypt, plain)), ToHex(want)) << ModeName(mode) << " " << len;
                    EXPECT_EQ(CV(bf), ToHex(cv, 8)) << ModeName(mode) << " " << len;
                    auto buffer = plain;
                    bf.Reset();
                    if (encrypt)
                        bf.Encrypt(buffer.data(), buffer.data(), static_cast<uint32_t>(len));
                    else
                        bf.Decrypt(buffer.data(), buffer.data(), static_cast<uint32_t>(len));
                    EXPECT_EQ(ToHex(buffer), ToHex(want)) << ModeName(mode) << " " << len << " in place";
                }
            }
        }
}

// Counts 0 to 40 cover every tail length from none to 7 bytes, after zero to four whole blocks,
// and five whole blocks.
TYPED_TEST(BlockCipher64, DecryptionInvertsEncryptionForEveryCount) {
    std::mt19937 rng(5);
    TypeParam cipher;
    const auto iv = RandomBytes(rng, 8);
    for (TQEL_ciphermode mode : AllModes) {
        cipher.CipherMode = mode;
        for (uint32_t count = 0; count <= 40; ++count) {
            for (const void* vector : {static_cast<const void*>(nullptr), static_cast<const void*>(iv.data())}) {
                const auto plain = RandomBytes(rng, count);
                cipher.Init(Key32, this->KeyBits(), vector);
                const auto enciphered = Crypt(cipher, true, plain);
                cipher.Reset();
                ASSERT_EQ(ToHex(Crypt(cipher, false, enciphered)), ToHex(plain)) << ModeName(mode) << " " << count;
            }
        }
    }
}

// A message handed over in two calls gives the bytes and the chaining value of
// one call, wherever the first call ends on a block boundary (and for 8-bit
// cipher feedback, on any byte). Both directions; long enough for the batched
// paths to start at every offset.
TYPED_TEST(BlockCipher64, EveryBlockAlignedSplitChainsLikeOneCall) {
    // 325 bytes: 40 whole blocks and a 5-byte tail. Block modes are split at 0, 8 and so on to
    // 320, and 8-bit feedback at every offset from 0 to 325, so either call may be empty.
    std::mt19937 rng(11);
    const auto msg = RandomBytes(rng, 40 * 8 + 5);
    TypeParam cipher;
    for (TQEL_ciphermode mode : AllModes) {
        cipher.CipherMode = mode;
        cipher.Init(Key32, this->KeyBits(), nullptr);
        for (bool encrypt : {true, false}) {
            cipher.Reset();
            const auto whole = Crypt(cipher, encrypt, msg);
            const std::string wholeCV = CV(cipher);
            // Resets first, then makes two calls with no Reset between them, so the second depends
            // on the chaining value the first left. That value is still in the cipher when CV is
            // read after the split.
            auto split = [&](size_t first) {
                cipher.Reset();
                Bytes out(msg.size());
                auto call = encrypt ? &TQEL_blockcipher::Encrypt : &TQEL_blockcipher::Decrypt;
                (cipher.*call)(msg.data(), out.data(), static_cast<uint32_t>(first));
                (cipher.*call)(msg.data() + first, out.data() + first, static_cast<uint32_t>(msg.size() - first));
                return out;
            };
            const size_t step = mode == cmCFB8bit ? 1 : 8;
            for (size_t first = 0; first <= msg.size(); first += step) {
                ASSERT_EQ(ToHex(split(first)), ToHex(whole)) << ModeName(mode) << " split at " << first;
                ASSERT_EQ(CV(cipher), wholeCV) << ModeName(mode) << " split at " << first;
            }
            // Inside a block the short-tail rule of the block modes ends the first call's chain.
            if (mode != cmCFB8bit) {
                // In counter mode, for example, the first call uses 5 keystream bytes and drops
                // the other 3, so byte 5 of the message meets byte 0 of the next keystream block.
                EXPECT_NE(ToHex(split(5)), ToHex(whole)) << ModeName(mode);
            }
        }
    }
}

TYPED_TEST(BlockCipher64, ShortCbcAndCfb8bitAndCounterDetails) {
    TypeParam bf;
    uint8_t e[8], ee[8];
    // CBC of 5 bytes: input XOR the first bytes of E(StoredIV).
    bf.Init(Key32, this->KeyBits(), nullptr);
    // No mode has been set yet, so this part runs in the mode a new cipher starts with.
    bf.EncryptBlock(bf.StoredIV, ee);
    const Bytes five = {1, 2, 3, 4, 5};
    const auto out5 = Crypt(bf, true, five);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(out5[j], five[j] ^ ee[j]);

    // CFB8bit of 3 bytes: CV becomes StoredIV[3..8) followed by the cipher bytes.
    bf.CipherMode = cmCFB8bit;
    bf.Reset();
    const auto out3 = Crypt(bf, true, {9, 8, 7});
    bf.EncryptBlock(bf.StoredIV, e);
    // Only the first byte can be checked against E(StoredIV); the second already depends on a
    // chaining value shifted by one cipher byte.
    EXPECT_EQ(out3[0], 9 ^ e[0]);
    EXPECT_EQ(ToHex(bf.ChainValue, 8), ToHex(bf.StoredIV + 3, 5) + ToHex(out3));

    // CTR: the counter is encrypted before it is increased, carrying to the left.
    bf.CipherMode = cmCTR;
    const uint8_t start[8] = {0, 0, 0, 0, 0, 0, 0, 0xFF};
    bf.SetIV(start);
    // Encrypting zeros yields the keystream itself, here the encryptions of two successive
    // counters.
    const auto ks = Crypt(bf, true, Bytes(16, 0));
    const uint8_t second[8] = {0, 0, 0, 0, 0, 0, 1, 0};
    bf.EncryptBlock(start, e);
    bf.EncryptBlock(second, ee);
    EXPECT_EQ(ToHex(ks), ToHex(e, 8) + ToHex(ee, 8));
    // Two blocks advance the counter twice: FF to 0100, then to 0101.
    EXPECT_EQ(CV(bf), "0000000000000101");
    const uint8_t allFF[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bf.SetIV(allFF);
    // Three bytes still use up one full counter, and the increase wraps from all FF to zero.
    Crypt(bf, true, {1, 2, 3});
    EXPECT_EQ(CV(bf), "0000000000000000");

    // OFB and CTR are their own inverse from the same state.
    for (TQEL_ciphermode mode : {cmOFB, cmCTR}) {
        bf.CipherMode = mode;
        bf.Reset();
        const auto a = Crypt(bf, true, five);
        bf.Reset();
        // Decrypts the same input, not the cipher text: equal output shows that the direction
        // makes no difference.
        EXPECT_EQ(ToHex(Crypt(bf, false, five)), ToHex(a));
    }
}

TYPED_TEST(BlockCipher64, RefusesWhenNotInitialisedBeforeTouchingAnything) {
    using Routine = void (TQEL_blockcipher::*)(const void*, void*, uint32_t);
    const Routine routines[] = {
        &TQEL_blockcipher::EncryptCBC,     &TQEL_blockcipher::DecryptCBC,      &TQEL_blockcipher::EncryptCFB8bit,
        &TQEL_blockcipher::DecryptCFB8bit, &TQEL_blockcipher::EncryptCFBblock, &TQEL_blockcipher::DecryptCFBblock,
        &TQEL_blockcipher::EncryptOFB,     &TQEL_blockcipher::DecryptOFB,      &TQEL_blockcipher::EncryptCTR,
        &TQEL_blockcipher::DecryptCTR,     &TQEL_blockcipher::Encrypt,         &TQEL_blockcipher::Decrypt,
    };
    using BlockRoutine = void (TQEL_blockcipher::*)(const void*, void*);
    const BlockRoutine blockRoutines[] = {&TQEL_blockcipher::EncryptBlock, &TQEL_blockcipher::DecryptBlock};
    TypeParam fresh, wiped;
    wiped.Init(Key32, this->KeyBits(), nullptr);
    wiped.Wipe();
    // The output area is filled with this pattern before each call, so even a partial write ahead
    // of the refusal shows.
    const std::string untouched = ToHex(Bytes(16, 0x5A));
    for (TypeParam* bf : {&fresh, &wiped}) {
        SCOPED_TRACE(bf == &fresh ? "new" : "wiped");
        uint8_t in[16] = {}, out[16];
        // A count of zero must be refused too; having no data to process does not excuse a missing
        // key.
        for (uint32_t count : {0u, 16u}) {
            for (Routine r : routines) {
                std::memset(out, 0x5A, sizeof out);
                EXPECT_THAT([&] { (bf->*r)(in, out, count); }, ThrowsNotInitialized());
                EXPECT_EQ(ToHex(out, 16), untouched);
                EXPECT_EQ(ToHex(bf->ChainValue, 8), "FFFFFFFFFFFFFFFF");
            }
        }
        for (BlockRoutine r : blockRoutines) {
            std::memset(out, 0x5A, sizeof out);
            EXPECT_THAT([&] { (bf->*r)(in, out); }, ThrowsNotInitialized());
            EXPECT_EQ(ToHex(out, 16), untouched);
        }
        uint8_t iv[8] = {};
        EXPECT_THAT([&] { bf->Reset(); }, ThrowsNotInitialized());
        EXPECT_THAT([&] { bf->GetIV(iv); }, ThrowsNotInitialized());
        EXPECT_THAT([&] { bf->SetIV(iv); }, ThrowsNotInitialized());
        EXPECT_EQ(ToHex(bf->StoredIV, 8), "FFFFFFFFFFFFFFFF");
        // The block size is in bits and can be asked for without a key.
        EXPECT_EQ(bf->GetBlockSize(), 64);
    }
}

TYPED_TEST(BlockCipher64, WipeLeavesFF) {
    TypeParam cipher;
    // All four conditions must hold together: key tables, stored vector and chaining value filled
    // with FF, and the cipher reporting itself uninitialised.
    auto wipedState = [&] {
        return cipher.KeyMaterialIs(0xFF) && ToHex(cipher.StoredIV, 8) == "FFFFFFFFFFFFFFFF" &&
               ToHex(cipher.ChainValue, 8) == "FFFFFFFFFFFFFFFF" && !cipher.Initialized();
    };
    EXPECT_TRUE(wipedState()) << "after construction";
    cipher.Init(Key32, this->KeyBits(), nullptr);
    // Shows that a keyed cipher differs from the wiped state, without which the check after Wipe
    // would prove nothing.
    EXPECT_FALSE(cipher.KeyMaterialIs(0xFF));
    EXPECT_TRUE(cipher.Initialized());
    cipher.Wipe();
    EXPECT_TRUE(wipedState()) << "after Wipe";
    cipher.Init(Key32, this->KeyBits(), nullptr);
    // The Init before it put a working key in place, so this shows that a refused key size also
    // destroys the old key instead of leaving it usable.
    EXPECT_THROW(cipher.Init(Key32, 0, nullptr), EQEL_cipher);
    EXPECT_TRUE(wipedState()) << "after a refused key";
}

TYPED_TEST(BlockCipher64, UnknownModeByteDoesNothingEvenUninitialised) {
    TypeParam bf;
    uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    // The known modes index five names, 0 to 4, so 5 is the first value outside them.
    bf.CipherMode = static_cast<TQEL_ciphermode>(5);
    // With a known mode this call would throw for want of a key; with an unknown one it returns
    // quietly.
    EXPECT_NO_THROW(bf.Encrypt(in, out, 8));
    EXPECT_NO_THROW(bf.Decrypt(in, out, 8));
    bf.Init(Key32, this->KeyBits(), nullptr);
    bf.CipherMode = static_cast<TQEL_ciphermode>(255);
    bf.Encrypt(in, out, 8);
    bf.Decrypt(in, out, 8);
    // The output still holds the zeros it was declared with. The input has no zero byte, so even a
    // plain copy would be noticed.
    EXPECT_EQ(ToHex(out, 8), "0000000000000000");
    EXPECT_EQ(std::memcmp(bf.ChainValue, bf.StoredIV, 8), 0);
}
