// Text encryption of a block cipher (TQEL_blowfish): 8-bit cipher feedback whatever
// CipherMode says, chaining from call to call, NUL bytes as data, and refusal on an
// uninitialised component before anything moves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/QELbase64.h"
#include "tests/support/CipherProbes.h"

using namespace std::literals;

namespace {

// 32 key characters = 256 bits, the shape the viewer uses.
constexpr char kKey[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

std::array<uint8_t, 8> ToArray(const uint8_t (&bytes)[8]) {
    std::array<uint8_t, 8> value;
    std::memcpy(value.data(), bytes, 8);
    return value;
}

std::array<uint8_t, 8> IV(TQEL_blockcipher& cipher) {
    std::array<uint8_t, 8> value;
    cipher.GetIV(value.data());
    return value;
}

// The cipher bytes a fresh component gives in plain CFB-8 through the buffer routine.
std::string ReferenceCfb8(const std::string& plain) {
    TQEL_blowfish bf(nullptr);
    bf.Init(kKey, 256, nullptr);
    std::string cipher(plain.size(), '\0');
    bf.EncryptCFB8bit(plain.data(), cipher.data(), static_cast<uint32_t>(plain.size()));
    return cipher;
}

const std::vector<std::string> kTexts = {
    ""s, "a"s, "Hello, world"s, "\0"s, "\0\0two NULs in front, one behind\0"s, std::string(1000, '\xA5'),
};

}  // namespace

TEST(TextEncryption, RoundTripsAfterResetInCfb8) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE("length " + std::to_string(text.size()));
        TQEL_blowfish bf(nullptr);
        bf.Init(kKey, 256, nullptr);
        const std::string encrypted = bf.EncryptText(text);
        EXPECT_EQ(encrypted.size(), (text.size() + 2) / 3 * 4);
        EXPECT_EQ(encrypted, Base64EncodeText(ReferenceCfb8(text)));
        bf.Reset();
        EXPECT_EQ(bf.DecryptText(encrypted), text);
    }
}

// Two calls continue from where the first stopped, both ways; lengths that are not
// multiples of three make the Base64 forms differ while the bytes still join.
TEST(TextEncryption, ConsecutiveCallsChainLikeOneCall) {
    const std::pair<std::string, std::string> splits[] = {
        {"same", "same"}, {"a", "bcdefgh"}, {"ab\0c"s, "\0"s}, {"", "after nothing"}, {std::string(37, 'x'), "tail"},
    };
    for (const auto& [first, second] : splits) {
        SCOPED_TRACE(first + "|" + second);
        TQEL_blowfish bf(nullptr);
        bf.Init(kKey, 256, nullptr);
        const std::string part1 = bf.EncryptText(first);
        const std::string part2 = bf.EncryptText(second);
        const auto chainAfterParts = IV(bf);
        bf.Reset();
        const std::string whole = bf.EncryptText(first + second);
        EXPECT_EQ(Base64DecodeText(part1) + Base64DecodeText(part2), Base64DecodeText(whole));
        EXPECT_EQ(IV(bf), chainAfterParts);

        bf.Reset();
        const std::string plain1 = bf.DecryptText(part1);
        EXPECT_EQ(plain1 + bf.DecryptText(part2), first + second);
    }
}

TEST(TextEncryption, IgnoresCipherMode) {
    const std::string text = "mode must not matter\0!"s;
    const std::string expected = Base64EncodeText(ReferenceCfb8(text));
    const TQEL_ciphermode modes[] = {cmCBC, cmCFB8bit,          cmCFBblock,           cmOFB,
                                     cmCTR, TQEL_ciphermode(5), TQEL_ciphermode(0xFF)};
    for (TQEL_ciphermode mode : modes) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TQEL_blowfish bf(nullptr);
        bf.Init(kKey, 256, nullptr);
        bf.CipherMode = mode;
        EXPECT_EQ(bf.EncryptText(text), expected);
        bf.Reset();
        EXPECT_EQ(bf.DecryptText(expected), text);
        EXPECT_EQ(bf.CipherMode, mode);
    }
}

// Nothing to process leaves the chaining value where an earlier operation put it.
TEST(TextEncryption, EmptyResultLeavesChainValue) {
    TQEL_blowfish bf(nullptr);
    bf.Init(kKey, 256, nullptr);
    bf.EncryptText("move the chaining value first");
    const auto before = IV(bf);
    EXPECT_EQ(bf.EncryptText(""), "");
    EXPECT_EQ(bf.DecryptText(""), "");
    EXPECT_EQ(bf.DecryptText("Zg="), "");  // no whole group: decodes to nothing
    EXPECT_EQ(IV(bf), before);
}

TEST(TextEncryption, RefusedWhenNotInitialized) {
    BlowfishProbe fresh;
    BlowfishProbe wiped;
    wiped.Init(kKey, 256, nullptr);
    wiped.EncryptText("used before the wipe");
    wiped.Wipe();
    const std::array<uint8_t, 8> wipedChain = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    for (BlowfishProbe* bf : {&fresh, &wiped}) {
        SCOPED_TRACE(bf == &fresh ? "new component" : "wiped component");
        for (const std::string& text : {""s, "Zm9vYmFy"s}) {
            SCOPED_TRACE("text '" + text + "'");
            for (bool encrypt : {true, false}) {
                EXPECT_THAT([&] { encrypt ? bf->EncryptText(text) : bf->DecryptText(text); }, ThrowsNotInitialized())
                    << (encrypt ? "EncryptText" : "DecryptText");
                EXPECT_EQ(ToArray(bf->ChainValue), wipedChain);
                EXPECT_FALSE(bf->Initialized());
            }
        }
    }
}
