// What is Blowfish's own: its blocks against OpenSSL for keys of every length,
// the key schedule's rules, the 4-bit key, the self-test and the class values,
// and the same bytes whatever number of lanes runs interleaved.
// The tests every 64-bit block cipher passes are in blockcipher64_test.cpp.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/CipherProbes.h"
#include "tests/support/VecFile.h"

using testing::StrEq;
using testing::ThrowsMessage;

TEST(Blowfish, BlockVectorFileHoldsThePublishedAndLongKeySets) {
    size_t count = 0;
    for (const char* section : {"ecb", "variable-key", "long-key"})
        count += ReadVecSection("blowfish.vec", section).size();
    EXPECT_GT(count, 60u);
}

TEST(Blowfish, MatchesOpenSslForRandomKeysOfEveryLength) {
    std::mt19937 rng(7);
    TQEL_blowfish bf(nullptr);
    for (int len = 1; len <= 56; ++len) {
        for (int round = 0; round < 8; ++round) {
            std::vector<uint8_t> key(len);
            for (auto& b : key) b = static_cast<uint8_t>(rng());
            BF_KEY ref;
            BF_set_key(&ref, len, key.data());
            bf.Init(key.data(), 8u * len, nullptr);
            // Eight blocks one at a time through the single-block transforms.
            uint8_t plain[64], ours[64], theirs[64];
            for (auto& b : plain) b = static_cast<uint8_t>(rng());
            for (int k = 0; k < 8; ++k) {
                bf.EncryptBlock(plain + 8 * k, ours + 8 * k);
                BF_ecb_encrypt(plain + 8 * k, theirs + 8 * k, &ref, BF_ENCRYPT);
            }
            ASSERT_EQ(ToHex(ours, 64), ToHex(theirs, 64)) << "key length " << len;
            uint8_t back[64];
            for (int k = 0; k < 8; ++k) bf.DecryptBlock(theirs + 8 * k, back + 8 * k);
            ASSERT_EQ(ToHex(back, 64), ToHex(plain, 64)) << "key length " << len;

            // The same eight blocks in one CBC call each way: decryption takes the
            // interleaved batch path, encryption the register-chained one.
            uint8_t iv[8], refIv[8];
            for (auto& b : iv) b = static_cast<uint8_t>(rng());
            std::memcpy(refIv, iv, 8);
            BF_cbc_encrypt(plain, theirs, sizeof plain, &ref, refIv, BF_ENCRYPT);
            bf.SetIV(iv);
            bf.EncryptCBC(plain, ours, sizeof plain);
            ASSERT_EQ(ToHex(ours, 64), ToHex(theirs, 64)) << "CBC, key length " << len;
            bf.SetIV(iv);
            bf.DecryptCBC(theirs, back, sizeof back);
            ASSERT_EQ(ToHex(back, 64), ToHex(plain, 64)) << "CBC, key length " << len;
        }
    }
}

TEST(Blowfish, KeyScheduleRules) {
    const uint8_t key[64] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x61, 0x62,
                             0x63, 0x64, 0x65, 0x66, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38,
                             0x39, 0x30, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0xA5, 0x5A};
    BlowfishProbe a, b;
    // Half a byte beyond the whole bytes is ignored.
    a.Init(key, 12, nullptr);
    b.Init(key, 8, nullptr);
    EXPECT_TRUE(a.SameKeyMaterialAs(b));
    a.Init(key, 260, nullptr);
    b.Init(key, 256, nullptr);
    EXPECT_TRUE(a.SameKeyMaterialAs(b));
    // A second Init leaves nothing of the first key.
    a.Init(key + 3, 448, nullptr);
    a.Init(key, 256, nullptr);
    EXPECT_TRUE(a.SameKeyMaterialAs(b));
    EXPECT_EQ(std::memcmp(a.StoredIV, b.StoredIV, 8), 0);
}

TEST(Blowfish, InitWithoutVectorDerivesTheEncryptedZeroBlock) {
    BlowfishProbe bf;
    const uint8_t zeroKey[8] = {};
    bf.Init(zeroKey, 64, nullptr);
    EXPECT_EQ(ToHex(bf.StoredIV, 8), "4EF997456198DD78");
    uint8_t iv[8];
    bf.GetIV(iv);
    EXPECT_EQ(ToHex(iv, 8), "4EF997456198DD78");
}

TEST(Blowfish, FourBitKeyIsRefusedAsInvalidKeySize) {
    BlowfishProbe bf;
    const uint8_t key[8] = {0xAB};
    bf.Init(key, 64, nullptr);
    EXPECT_THAT([&] { bf.Init(key, 4, nullptr); }, ThrowsMessage<EQEL_cipher>(StrEq("Invalid key size")));
    EXPECT_FALSE(bf.Initialized());
    EXPECT_TRUE(bf.KeyMaterialIs(0xFF));
}

TEST(Blowfish, SelfTestAndClassValues) {
    EXPECT_TRUE(TQEL_blowfish::Class::SelfTest());
    TQEL_blowfish bf(nullptr);
    EXPECT_TRUE(bf.SelfTest());
    EXPECT_EQ(bf.GetId(), 5);
    EXPECT_EQ(bf.GetAlgorithm(), "Blowfish");
    EXPECT_EQ(bf.GetMaxKeySize(), 448);
    EXPECT_EQ(bf.GetBlockSize(), 64);
    EXPECT_EQ(TQEL_blowfish::Class::GetId(), bf.GetId());
    EXPECT_EQ(TQEL_blowfish::Class::GetAlgorithm(), bf.GetAlgorithm());
    EXPECT_EQ(TQEL_blowfish::Class::GetMaxKeySize(), bf.GetMaxKeySize());
    EXPECT_EQ(TQEL_blowfish::Class::GetBlockSize(), bf.GetBlockSize());
}

namespace {

// Sets the lane counts for one test and goes back to the process's choice.
class LanesForced {
public:
    explicit LanesForced(int lanes) { TQEL_blowfish::ForceLanes(lanes); }
    ~LanesForced() { TQEL_blowfish::ForceLanes(0); }
};

// What DecryptCBC and InitMany give under the lane count in force.
struct LaneOutputs {
    std::vector<std::string> deciphered;
    std::vector<std::string> keyed;
};

LaneOutputs RunLanes(int lanes) {
    LanesForced forced(lanes);
    EXPECT_EQ(TQEL_blowfish::LaneCount(), lanes);
    std::mt19937 rng(21);
    LaneOutputs out;
    TQEL_blowfish bf(nullptr);
    // Counts around every group boundary of both lane counts, with and without a short final block.
    for (uint32_t count : {8u, 24u, 31u, 32u, 33u, 56u, 63u, 64u, 65u, 72u, 100u, 519u, 4096u}) {
        std::vector<uint8_t> key(1 + rng() % 56), cipher(count);
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        for (auto& b : cipher) b = static_cast<uint8_t>(rng());
        bf.Init(key.data(), 8u * static_cast<uint32_t>(key.size()), nullptr);
        std::vector<uint8_t> apart(count), inPlace = cipher;
        bf.DecryptCBC(cipher.data(), apart.data(), count);
        bf.Reset();
        bf.DecryptCBC(inPlace.data(), inPlace.data(), count);
        EXPECT_EQ(ToHex(inPlace), ToHex(apart)) << lanes << " lanes, in place, count " << count;
        out.deciphered.push_back(ToHex(apart));
    }
    for (size_t count : {1, 3, 4, 5, 8, 9, 12, 16, 17}) {
        std::vector<std::vector<uint8_t>> keys(count, std::vector<uint8_t>(32));
        std::vector<std::unique_ptr<BlowfishProbe>> ciphers;
        std::vector<TQEL_blowfish*> ptrs;
        std::vector<const void*> keyPtrs;
        for (auto& key : keys) {
            for (auto& b : key) b = static_cast<uint8_t>(rng());
            ciphers.push_back(std::make_unique<BlowfishProbe>());
            ptrs.push_back(ciphers.back().get());
            keyPtrs.push_back(key.data());
        }
        TQEL_blowfish::InitMany(ptrs.data(), keyPtrs.data(), 256, count);
        for (auto& c : ciphers)
            out.keyed.push_back(ToHex(c->StoredIV, 8) + ToHex(reinterpret_cast<uint8_t*>(c->PArray), 72) +
                                ToHex(reinterpret_cast<uint8_t*>(c->SBoxes), 4096));
    }
    return out;
}

}  // namespace

// Every lane count the choice may make gives the bytes of every other: CBC
// decryption over counts on both sides of each group boundary, apart and in
// place, and InitMany's tables for groups of every size. (The test command also
// runs this whole program under each count, so each is held to OpenSSL.)
TEST(Blowfish, EveryLaneCountGivesTheSameBytes) {
    const LaneOutputs four = RunLanes(4), eight = RunLanes(8);
    EXPECT_EQ(four.deciphered, eight.deciphered);
    EXPECT_EQ(four.keyed, eight.keyed);
}

// The count is the environment's when QEL_BLOWFISH_LANES names one (the test
// command runs this program once per count), else one of the two.
TEST(Blowfish, LaneCountComesFromTheEnvironmentOrTheProcessor) {
    const int lanes = TQEL_blowfish::LaneCount();
    if (const char* forced = std::getenv("QEL_BLOWFISH_LANES")) {
        EXPECT_EQ(lanes, std::atoi(forced));
    }
    EXPECT_TRUE(lanes == 4 || lanes == 8) << lanes;
}
