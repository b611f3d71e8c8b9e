// Blowfish blocks against the published vectors and OpenSSL, and the key schedule's rules.

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <random>

#include "QELblowfish.h"
#include "VecFile.h"

namespace {

// Exposes the key schedule and the vector to the tests.
class BlowfishProbe : public TQEL_blowfish {
public:
    BlowfishProbe() : TQEL_blowfish(nullptr) {}
    using TQEL_blowfish::ChainValue;
    using TQEL_blowfish::PArray;
    using TQEL_blowfish::SBoxes;
    using TQEL_blowfish::StoredIV;
    bool ScheduleIs(uint8_t byte) const {
        const auto* p = reinterpret_cast<const uint8_t*>(PArray);
        const auto* s = reinterpret_cast<const uint8_t*>(SBoxes);
        for (size_t i = 0; i < sizeof PArray; ++i)
            if (p[i] != byte) return false;
        for (size_t i = 0; i < sizeof SBoxes; ++i)
            if (s[i] != byte) return false;
        return true;
    }
    bool SameScheduleAs(const BlowfishProbe& o) const {
        return std::memcmp(PArray, o.PArray, sizeof PArray) == 0 && std::memcmp(SBoxes, o.SBoxes, sizeof SBoxes) == 0;
    }
};

}  // namespace

TEST(Blowfish, PublishedAndLongKeyVectorsBothWaysAlsoInPlace) {
    TQEL_blowfish bf(nullptr);
    int count = 0;
    for (const auto& rec : ReadVecFile("blowfish.vec")) {
        const auto key = rec.Hex("Key"), in = rec.Hex("In"), out = rec.Hex("Out");
        bf.Init(key.data(), static_cast<uint32_t>(8 * key.size()), nullptr);
        uint8_t block[8];
        bf.EncryptBlock(in.data(), block);
        EXPECT_EQ(ToHex(block, 8), ToHex(out)) << rec.Where();
        bf.DecryptBlock(out.data(), block);
        EXPECT_EQ(ToHex(block, 8), ToHex(in)) << rec.Where();
        std::memcpy(block, in.data(), 8);
        bf.EncryptBlock(block, block);
        EXPECT_EQ(ToHex(block, 8), ToHex(out)) << rec.Where() << " in place";
        bf.DecryptBlock(block, block);
        EXPECT_EQ(ToHex(block, 8), ToHex(in)) << rec.Where() << " in place";
        ++count;
    }
    EXPECT_GT(count, 60);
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
            // Several blocks in one call exercise the batched path too.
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
    EXPECT_TRUE(a.SameScheduleAs(b));
    a.Init(key, 260, nullptr);
    b.Init(key, 256, nullptr);
    EXPECT_TRUE(a.SameScheduleAs(b));
    // A second Init leaves nothing of the first key.
    a.Init(key + 3, 448, nullptr);
    a.Init(key, 256, nullptr);
    EXPECT_TRUE(a.SameScheduleAs(b));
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

TEST(Blowfish, WipeAndConstructionLeaveFFAndBlocksRefused) {
    BlowfishProbe bf;
    EXPECT_TRUE(bf.ScheduleIs(0xFF));
    const uint8_t key[4] = {1, 2, 3, 4};
    bf.Init(key, 32, nullptr);
    EXPECT_FALSE(bf.ScheduleIs(0xFF));
    bf.Wipe();
    EXPECT_TRUE(bf.ScheduleIs(0xFF));
    EXPECT_EQ(ToHex(bf.StoredIV, 8), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(ToHex(bf.ChainValue, 8), "FFFFFFFFFFFFFFFF");

    uint8_t out[8];
    std::memset(out, 0x11, 8);
    for (auto op : {&TQEL_blowfish::EncryptBlock, &TQEL_blowfish::DecryptBlock}) {
        try {
            (bf.*op)(key, out);
            ADD_FAILURE() << "no exception";
        } catch (const EQEL_blockcipher& e) {
            EXPECT_STREQ(e.what(), "Cipher not initialized");
        }
        EXPECT_EQ(ToHex(out, 8), "1111111111111111");
    }
}

TEST(Blowfish, FourBitKeyIsRefusedAsInvalidKeySize) {
    BlowfishProbe bf;
    const uint8_t key[8] = {0xAB};
    bf.Init(key, 64, nullptr);
    try {
        bf.Init(key, 4, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const EQEL_cipher& e) {
        EXPECT_STREQ(e.what(), "Invalid key size");
    }
    EXPECT_FALSE(bf.Initialized());
    EXPECT_TRUE(bf.ScheduleIs(0xFF));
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
