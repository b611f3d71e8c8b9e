// The five chaining modes: known answers, round trips, chaining across calls,
// the batched paths against a block-by-block reference, and the counter rules.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "QELblowfish.h"
#include "VecFile.h"

namespace {

// Runs Blowfish through five chaining modes and compares the results with stored answers and with
// Reference, which applies the same rules one block at a time. Most tests follow one cycle: set
// CipherMode, call Init with a key and a vector, crypt, then call Reset to return to the starting
// vector for the next pass. The chain value is checked beside the output, because it decides how a
// following call continues. The last tests cover a cipher without a key and a mode value outside
// the five.
const TQEL_ciphermode AllModes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR};
// Section names in modes.vec, in the same order as AllModes; both arrays are read with the same
// index, so they must be changed together.
const char* const ModeNames[] = {"cbc", "cfb8bit", "cfbblock", "ofb", "ctr"};

// The 32 characters themselves are the 256-bit key; they are not decoded from hex. The array also
// holds a closing NUL, which a 256-bit Init does not read.
const uint8_t Key32[] = "984f6b47266545b1858f77b57788d6f8";

// Makes the current chain value and the stored starting vector readable, so tests can compare them
// directly and not only through the output.
class BlowfishProbe : public TQEL_blowfish {
public:
    BlowfishProbe() : TQEL_blowfish(nullptr) {}
    using TQEL_blowfish::ChainValue;
    using TQEL_blowfish::StoredIV;
};

// Blowfish with the base class's plain block-by-block paths in place of its own
// interleaved and register-chained ones: both must give the same bytes.
class PlainPathBlowfish : public TQEL_blowfish {
public:
    PlainPathBlowfish() : TQEL_blowfish(nullptr) {}

protected:
    // The class name in front of the call is essential: it selects the base version directly,
    // whereas a plain call would come back to this override and never end.
    void EncryptBatch(const uint8_t* in, uint8_t* out) override { TQEL_blockcipher64::EncryptBatch(in, out); }
    void DecryptBatch(const uint8_t* in, uint8_t* out) override { TQEL_blockcipher64::DecryptBatch(in, out); }
    void EncryptCBCBlocks(const uint8_t* in, uint8_t* out, uint32_t blocks) override {
        TQEL_blockcipher64::EncryptCBCBlocks(in, out, blocks);
    }
};

// Taking the generator by reference lets successive calls continue one sequence, so a plaintext
// and its vector are different draws.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Neither Init nor Reset is called here, so the data continues from the present chain value;
// callers that want a fresh start must reset first. The output is as long as the input, since no
// mode pads.
std::vector<uint8_t> Crypt(TQEL_blowfish& bf, bool encrypt, const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size());
    if (encrypt)
        bf.Encrypt(in.data(), out.data(), static_cast<uint32_t>(in.size()));
    else
        bf.Decrypt(in.data(), out.data(), static_cast<uint32_t>(in.size()));
    return out;
}

// Reads the chain value through the public GetIV, which throws if the cipher has no key.
std::string CV(TQEL_blowfish& bf) {
    uint8_t cv[8];
    bf.GetIV(cv);
    return ToHex(cv, 8);
}

// The chaining rules written plainly over single blocks, one block at a time.
std::vector<uint8_t> Reference(TQEL_blowfish& bf, TQEL_ciphermode mode, bool encrypt, const std::vector<uint8_t>& in,
                               uint8_t cv[8]) {
    std::vector<uint8_t> out(in.size());
    // Length of the whole blocks, rounded down: 37 bytes give 32, and the last 5 are handled after
    // the loop.
    const size_t whole = in.size() / 8 * 8;
    uint8_t k[8];
    auto increment = [&] {
        // Adds one to the counter, whose last byte is the lowest. The work is done in the
        // condition: the loop goes on to the left only while a byte wraps to 0, so 00 FF becomes
        // 01 00, and eight FF bytes become all zeros.
        for (int i = 7; i >= 0 && ++cv[i] == 0; --i) {
        }
    };
    // This mode works byte by byte and has no partial block, so it returns before the block loop.
    // Each byte costs a full block encryption, of which only the first byte is used.
    if (mode == cmCFB8bit) {
        for (size_t j = 0; j < in.size(); ++j) {
            bf.EncryptBlock(cv, k);
            out[j] = in[j] ^ k[0];
            std::memmove(cv, cv + 1, 7);
            // The cipher byte is fed back in both directions: it is the output when encrypting and
            // the input when decrypting.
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
                    bf.DecryptBlock(p, k);
                    for (int j = 0; j < 8; ++j) o[j] = k[j] ^ cv[j];
                    // The next block is chained to this cipher block, not to the plain text just
                    // recovered.
                    std::memcpy(cv, p, 8);
                }
                break;
            case cmCFBblock:
                bf.EncryptBlock(cv, k);
                for (int j = 0; j < 8; ++j) o[j] = p[j] ^ k[j];
                // As in CBC, the cipher block is what chains on, so it comes from the output or
                // the input depending on the direction.
                std::memcpy(cv, encrypt ? o : p, 8);
                break;
            case cmOFB:
                // The chain value is encrypted in place and is itself the key stream, so the data
                // never enters the chain and both directions are the same.
                bf.EncryptBlock(cv, cv);
                for (int j = 0; j < 8; ++j) o[j] = p[j] ^ cv[j];
                break;
            default:  // cmCTR
                bf.EncryptBlock(cv, k);
                // The counter is encrypted first and increased afterwards, so the first block uses
                // the starting vector unchanged.
                increment();
                for (int j = 0; j < 8; ++j) o[j] = p[j] ^ k[j];
                break;
        }
    }
    // One to seven bytes remain. They are XORed with an encrypted chain value, even in CBC, so the
    // length is kept and both directions use EncryptBlock. CTR steps its counter as for a full
    // block; the other modes keep the encrypted value as the new chain value, and the unused key
    // stream bytes are dropped.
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

}  // namespace

TEST(Modes, KnownAnswersWithAndWithoutVectorBothWaysAlsoInPlace) {
    TQEL_blowfish bf(nullptr);
    for (size_t m = 0; m < 5; ++m) {
        const auto records = ReadVecSection("modes.vec", ModeNames[m]);
        for (const auto& rec : records) {
            const auto key = rec.Hex("Key"), iv = rec.Hex("IV"), in = rec.Hex("In");
            const auto keyBits = static_cast<uint32_t>(8 * key.size());
            // A record without vector bytes tests the null case, where Init has to supply the
            // starting vector by itself.
            const void* vector = iv.empty() ? nullptr : iv.data();
            bf.CipherMode = AllModes[m];

            bf.Init(key.data(), keyBits, vector);
            const auto out = Crypt(bf, true, in);
            EXPECT_EQ(ToHex(out), rec.Text("Out")) << rec.Where();
            EXPECT_EQ(CV(bf), rec.Text("CV")) << rec.Where();

            bf.Init(key.data(), keyBits, vector);
            EXPECT_EQ(ToHex(Crypt(bf, false, out)), ToHex(in)) << rec.Where();
            // The chain value after decryption has its own recorded answer, so the decrypting path
            // is checked separately from the encrypting one.
            EXPECT_EQ(CV(bf), rec.Text("DecCV")) << rec.Where();

            auto buffer = in;
            bf.Init(key.data(), keyBits, vector);
            // With input and output in one buffer, a decrypting mode must save each cipher block
            // before overwriting it, because the next block still needs it.
            bf.Encrypt(buffer.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
            EXPECT_EQ(ToHex(buffer), rec.Text("Out")) << rec.Where() << " in place";
            // Reset alone must bring back the starting vector; the key is not loaded again.
            bf.Reset();
            bf.Decrypt(buffer.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
            EXPECT_EQ(ToHex(buffer), ToHex(in)) << rec.Where() << " in place";
        }
    }
}

TEST(Modes, LongMessagesMatchTheBlockByBlockRulesInPlaceAndApart) {
    std::mt19937 rng(99);
    TQEL_blowfish fast(nullptr);
    PlainPathBlowfish plainPaths;
    // The cast gives both list entries one type; without it the compiler could not deduce the type
    // of the list.
    for (TQEL_blowfish* cipher : {&fast, static_cast<TQEL_blowfish*>(&plainPaths)})
        for (size_t m = 0; m < 5; ++m) {
            TQEL_blowfish& bf = *cipher;
            // The lengths mix empty input, whole blocks and partial ones: 64 is exactly 8 blocks,
            // 95 is 11 blocks and 7 bytes, and 257 is 32 blocks and 1 byte.
            for (size_t len : {0, 1, 31, 32, 33, 64, 95, 257, 1000}) {
                const auto plain = RandomBytes(rng, len);
                const auto iv = RandomBytes(rng, 8);
                // Decryption runs on the same random bytes as encryption. That works because there
                // is no padding to check: any input has a defined result.
                for (bool encrypt : {true, false}) {
                    bf.CipherMode = AllModes[m];
                    bf.Init(Key32, 256, iv.data());
                    uint8_t cv[8];
                    std::memcpy(cv, iv.data(), 8);
                    // Reference uses the cipher just for single blocks and keeps its chain in the
                    // local cv, which ends up holding the value expected from the real routines.
                    const auto want = Reference(bf, AllModes[m], encrypt, plain, cv);
                    bf.Reset();
                    EXPECT_EQ(ToHex(Crypt(bf, encrypt, plain)), ToHex(want)) << ModeNames[m] << " " << len;
                    EXPECT_EQ(CV(bf), ToHex(cv, 8)) << ModeNames[m] << " " << len;
                    auto buffer = plain;
                    bf.Reset();
                    if (encrypt)
                        bf.Encrypt(buffer.data(), buffer.data(), static_cast<uint32_t>(len));
                    else
                        bf.Decrypt(buffer.data(), buffer.data(), static_cast<uint32_t>(len));
                    EXPECT_EQ(ToHex(buffer), ToHex(want)) << ModeNames[m] << " " << len << " in place";
                }
            }
        }
}

TEST(Modes, DecryptionInvertsEncryptionForEveryCount) {
    std::mt19937 rng(5);
    TQEL_blowfish bf(nullptr);
    const auto iv = RandomBytes(rng, 8);
    for (TQEL_ciphermode mode : AllModes) {
        bf.CipherMode = mode;
        // Counts from 0 to 40 cover up to five blocks together with every possible tail length.
        for (uint32_t count = 0; count <= 40; ++count) {
            for (const void* vector : {static_cast<const void*>(nullptr), static_cast<const void*>(iv.data())}) {
                const auto plain = RandomBytes(rng, count);
                bf.Init(Key32, 256, vector);
                const auto cipher = Crypt(bf, true, plain);
                bf.Reset();
                ASSERT_EQ(ToHex(Crypt(bf, false, cipher)), ToHex(plain)) << int(mode) << " count " << count;
            }
        }
    }
}

TEST(Modes, ChainingAcrossCalls) {
    std::mt19937 rng(11);
    // 37 bytes make four blocks and a tail of 5, so the second part of either split also ends in a
    // partial block.
    const auto msg = RandomBytes(rng, 37);
    TQEL_blowfish bf(nullptr);
    for (TQEL_ciphermode mode : AllModes) {
        bf.CipherMode = mode;
        bf.Init(Key32, 256, nullptr);
        const auto whole = Crypt(bf, true, msg);
        // Encrypts the message in two calls with no Reset between them, so the second call depends
        // on the chain value the first one left.
        auto split = [&](size_t first) {
            bf.Reset();
            std::vector<uint8_t> out(msg.size());
            bf.Encrypt(msg.data(), out.data(), static_cast<uint32_t>(first));
            bf.Encrypt(msg.data() + first, out.data() + first, static_cast<uint32_t>(msg.size() - first));
            return out;
        };
        EXPECT_EQ(ToHex(split(16)), ToHex(whole)) << int(mode);
        // A cut at 16 falls between blocks and changes nothing. A cut at 5 makes the first call
        // end on a partial block, whose unused key stream is lost, so the second call starts on a
        // new block and the output differs. CFB8bit advances byte by byte and can be cut anywhere.
        if (mode == cmCFB8bit)
            EXPECT_EQ(ToHex(split(5)), ToHex(whole));
        else
            EXPECT_NE(ToHex(split(5)), ToHex(whole)) << int(mode);
        // Reset repeats the output.
        bf.Reset();
        EXPECT_EQ(ToHex(Crypt(bf, true, msg)), ToHex(whole)) << int(mode);
    }
}

TEST(Modes, ShortCbcAndCfb8bitAndCounterDetails) {
    BlowfishProbe bf;
    uint8_t e[8], ee[8];
    // CBC of 5 bytes: input XOR the first bytes of E(StoredIV).
    bf.Init(Key32, 256, nullptr);
    // Encrypting a single block directly gives the key stream that the short CBC call below should
    // use.
    bf.EncryptBlock(bf.StoredIV, ee);
    const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
    const auto out5 = Crypt(bf, true, five);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(out5[j], five[j] ^ ee[j]);

    // CFB8bit of 3 bytes: CV becomes StoredIV[3..8) followed by the cipher bytes.
    bf.CipherMode = cmCFB8bit;
    // The CBC call has moved the chain value on; Reset takes it back to StoredIV, and the new mode
    // needs no new Init.
    bf.Reset();
    const auto out3 = Crypt(bf, true, {9, 8, 7});
    bf.EncryptBlock(bf.StoredIV, e);
    EXPECT_EQ(out3[0], 9 ^ e[0]);
    EXPECT_EQ(ToHex(bf.ChainValue, 8), ToHex(bf.StoredIV + 3, 5) + ToHex(out3));

    // CTR: the counter is encrypted before it is increased, carrying to the left.
    bf.CipherMode = cmCTR;
    const uint8_t start[8] = {0, 0, 0, 0, 0, 0, 0, 0xFF};
    bf.SetIV(start);
    // Zero input makes the output equal to the key stream, so the two encrypted counter values can
    // be read straight from it.
    const auto zeros = std::vector<uint8_t>(16, 0);
    const auto ks = Crypt(bf, true, zeros);
    const uint8_t second[8] = {0, 0, 0, 0, 0, 0, 1, 0};
    bf.EncryptBlock(start, e);
    bf.EncryptBlock(second, ee);
    EXPECT_EQ(ToHex(ks), ToHex(e, 8) + ToHex(ee, 8));
    // Two blocks move the counter on twice: from 00FF to 0100 and then to 0101.
    EXPECT_EQ(CV(bf), "0000000000000101");
    const uint8_t allFF[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bf.SetIV(allFF);
    // Three bytes still use up one whole counter step, which here wraps from all ones to zero.
    Crypt(bf, true, {1, 2, 3});
    EXPECT_EQ(CV(bf), "0000000000000000");

    // OFB and CTR are their own inverse from the same state.
    for (TQEL_ciphermode mode : {cmOFB, cmCTR}) {
        bf.CipherMode = mode;
        bf.Reset();
        const auto a = Crypt(bf, true, five);
        bf.Reset();
        // Decrypt gets the plain bytes again, not the cipher bytes, and must give what Encrypt
        // gave, which shows that both directions do the same work.
        EXPECT_EQ(ToHex(Crypt(bf, false, five)), ToHex(a));
    }
}

TEST(Modes, EveryRoutineRefusesAnUninitialisedCipherBeforeTouchingAnything) {
    using Routine = void (TQEL_blockcipher::*)(const void*, void*, uint32_t);
    const Routine routines[] = {
        &TQEL_blockcipher::EncryptCBC,     &TQEL_blockcipher::DecryptCBC,      &TQEL_blockcipher::EncryptCFB8bit,
        &TQEL_blockcipher::DecryptCFB8bit, &TQEL_blockcipher::EncryptCFBblock, &TQEL_blockcipher::DecryptCFBblock,
        &TQEL_blockcipher::EncryptOFB,     &TQEL_blockcipher::DecryptOFB,      &TQEL_blockcipher::EncryptCTR,
        &TQEL_blockcipher::DecryptCTR,     &TQEL_blockcipher::Encrypt,         &TQEL_blockcipher::Decrypt,
    };
    // A cipher that never had a key and one that was wiped must behave alike.
    BlowfishProbe fresh, wiped;
    wiped.Init(Key32, 256, nullptr);
    wiped.Wipe();
    for (BlowfishProbe* bf : {&fresh, &wiped}) {
        uint8_t in[16] = {}, out[16];
        // The count of 0 shows that the missing key is reported even when there is nothing to
        // process.
        for (uint32_t count : {0u, 16u}) {
            for (Routine r : routines) {
                // The 0x5A filling is renewed for each routine, so a write before the exception
                // shows up at the routine that made it.
                std::memset(out, 0x5A, sizeof out);
                try {
                    (bf->*r)(in, out, count);
                    ADD_FAILURE() << "no exception";
                } catch (const EQEL_blockcipher& e) {
                    EXPECT_STREQ(e.what(), "Cipher not initialized");
                }
                EXPECT_EQ(ToHex(out, 16), ToHex(std::vector<uint8_t>(16, 0x5A)));
                EXPECT_EQ(ToHex(bf->ChainValue, 8), "FFFFFFFFFFFFFFFF");
            }
        }
        uint8_t iv[8] = {};
        EXPECT_THROW(bf->Reset(), EQEL_blockcipher);
        EXPECT_THROW(bf->GetIV(iv), EQEL_blockcipher);
        EXPECT_THROW(bf->SetIV(iv), EQEL_blockcipher);
        EXPECT_EQ(ToHex(bf->StoredIV, 8), "FFFFFFFFFFFFFFFF");
        // The block size, given in bits, needs no key, unlike the three vector calls above.
        EXPECT_EQ(bf->GetBlockSize(), 64);
    }
}

// Encrypt and Decrypt choose the routine by mode, and a value that matches none leads to no
// routine. The test for a missing key is then not reached either, which is why nothing is thrown
// before Init.
TEST(Modes, UnknownModeByteDoesNothingEvenUninitialised) {
    BlowfishProbe bf;
    uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    bf.CipherMode = static_cast<TQEL_ciphermode>(5);
    EXPECT_NO_THROW(bf.Encrypt(in, out, 8));
    EXPECT_NO_THROW(bf.Decrypt(in, out, 8));
    bf.Init(Key32, 256, nullptr);
    bf.CipherMode = static_cast<TQEL_ciphermode>(255);
    bf.Encrypt(in, out, 8);
    bf.Decrypt(in, out, 8);
    EXPECT_EQ(ToHex(out, 8), "0000000000000000");
    // The chain value still equals the starting vector, so the ignored calls did not advance the
    // chain either.
    EXPECT_EQ(std::memcmp(bf.ChainValue, bf.StoredIV, 8), 0);
}
