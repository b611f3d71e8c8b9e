// Base64 codec: known answers both ways, round trips against OpenSSL's encoder, the
// decoder's literal group rules, and proof that the area routines stay within Count.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/QELbase64.h"
#include "tests/support/VecFile.h"

using namespace std::literals;

namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr size_t kGuard = 16;

// Runs Base64Encode with Input in an area of exactly its size (ASan sees any read past
// it) and Output followed by guard bytes; fails the test if anything lands past the
// returned count or the count is not 4 * ceil(n / 3).
std::string EncodeArea(std::string_view bytes) {
    std::vector<char> input(bytes.begin(), bytes.end());
    const size_t expected = (bytes.size() + 2) / 3 * 4;
    std::vector<char> output(expected + kGuard, static_cast<char>(kUntouched));
    const int32_t written = Base64Encode(input.data(), output.data(), static_cast<int32_t>(input.size()));
    EXPECT_EQ(static_cast<size_t>(written), expected) << "input " << ToHex(bytes.data(), bytes.size());
    for (size_t i = expected; i < output.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(output[i]), kUntouched) << "written past the end at " << i;
    return std::string(output.data(), expected);
}

// As EncodeArea for Base64Decode: the output area is the documented 3 * (n / 4) bytes
// plus guards, and every byte from the returned count on must be left alone.
std::string DecodeArea(std::string_view text) {
    std::vector<char> input(text.begin(), text.end());
    const size_t room = text.size() / 4 * 3;
    std::vector<char> output(room + kGuard, static_cast<char>(kUntouched));
    const int32_t written = Base64Decode(input.data(), output.data(), static_cast<int32_t>(input.size()));
    EXPECT_GE(written, 0);
    EXPECT_LE(static_cast<size_t>(written), room);
    if (written < 0 || static_cast<size_t>(written) > room) return {};
    for (size_t i = static_cast<size_t>(written); i < output.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(output[i]), kUntouched) << "written past the count at " << i;
    return std::string(output.data(), static_cast<size_t>(written));
}

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Hex(std::string_view s) {
    return ToHex(s.data(), s.size());
}

}  // namespace

TEST(Base64, KnownAnswersBothWays) {
    const std::vector<VecRecord> records = ReadVecFile("base64.vec");
    ASSERT_GE(records.size(), 16u);
    for (const VecRecord& rec : records) {
        SCOPED_TRACE(rec.Where());
        const std::string bytes = AsText(rec.Hex("Bytes"));
        const std::string& text = rec.Text("Text");
        EXPECT_EQ(Base64EncodeText(bytes), text);
        EXPECT_EQ(EncodeArea(bytes), text);
        EXPECT_EQ(Hex(Base64DecodeText(text)), Hex(bytes));
        EXPECT_EQ(Hex(DecodeArea(text)), Hex(bytes));
    }
}

// OpenSSL's encoder is the independent reference; lengths cover every remainder and
// sizes past the two-group step of the encoder.
TEST(Base64, RandomRoundTripsMatchOpenSsl) {
    std::mt19937 random(20240403);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 100; ++n) lengths.push_back(n);
    for (size_t n : {255u, 256u, 257u, 1000u, 4095u, 4096u, 4097u, 65537u}) lengths.push_back(n);
    for (size_t n : lengths) {
        SCOPED_TRACE("length " + std::to_string(n));
        std::string bytes(n, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        std::vector<unsigned char> reference((n + 2) / 3 * 4 + 1);  // OpenSSL adds a NUL
        const auto* input = reinterpret_cast<const unsigned char*>(bytes.data());
        const int referenceLength = EVP_EncodeBlock(reference.data(), input, static_cast<int>(n));
        const std::string expected(reference.begin(), reference.begin() + referenceLength);

        const std::string encoded = Base64EncodeText(bytes);
        ASSERT_EQ(encoded, expected);
        ASSERT_EQ(EncodeArea(bytes), expected);
        ASSERT_EQ(Base64DecodeText(encoded), bytes);
        ASSERT_EQ(DecodeArea(encoded), bytes);
    }
}

// The decoder's own rules: every character takes a position, "=" is the value 255 in the
// arithmetic wherever it stands, only the third and fourth positions decide the byte
// count, decoding goes on after a pad, and a character outside the alphabet counts as 0
// ("A") in every group, with nothing carried over from the group before.
TEST(Base64, DecoderGroupRules) {
    struct Case {
        const char* what;
        std::string_view text;
        const char* bytes;  // hexadecimal
    };
    const Case cases[] = {
        {"one byte", "Zg=="sv, "66"},
        {"pad third, symbol fourth: one byte", "Zg=A"sv, "66"},
        {"symbol third, pad fourth: two bytes", "Zm8="sv, "666F"},
        {"unused low bits before a pad ignored", "Zh=="sv, "66"},
        {"pad first counts as 255", "=AAA"sv, "FC0000"},
        {"pad second counts as 255", "A=AA"sv, "0FF000"},
        {"pads first and third", "=A=A"sv, "FC"},
        {"four pads", "===="sv, "FF"},
        {"two padded groups in a row", "Zg==Zg=="sv, "6666"},
        {"whole group after a padded one", "Zm8=Zm9v"sv, "666F666F6F"},
        {"no characters", ""sv, ""},
        {"1 character", "Z"sv, ""},
        {"2 characters", "Zg"sv, ""},
        {"3 characters", "Zg="sv, ""},
        {"5 characters", "Zm9vY"sv, "666F6F"},
        {"6 characters", "Zm9vYg"sv, "666F6F"},
        {"7 characters", "Zm9vYg="sv, "666F6F"},
        {"CR LF takes two positions", "Zm9v\r\nYmFy"sv, "666F6F000626"},
        {"CR LF shifts a padded group", "Zm9v\r\nZg=="sv, "666F6F000660"},
        {"'-' in each position",
         "-///"
         "/-//"
         "//-/"
         "///-"sv,
         "03FFFF"
         "FC0FFF"
         "FFF03F"
         "FFFFC0"},
        {"'-' after a group of 63s: no carry-over", "////-///"sv, "FFFFFF03FFFF"},
        {"outside the alphabet is not a pad", "Zg-A"sv, "660000"},
        {"'_'", "_///"sv, "03FFFF"},
        {"space", " ///"sv, "03FFFF"},
        {"NUL", "\0///"sv, "03FFFF"},
        {"byte 0x80", "\x80///"sv, "03FFFF"},
        {"byte 0xFF", "\xFF///"sv, "03FFFF"},
        {"all outside the alphabet", "\t.!~"sv, "000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Hex(Base64DecodeText(std::string(c.text))), c.bytes);
        EXPECT_EQ(Hex(DecodeArea(c.text)), c.bytes);
    }
}

// Counts with nothing to do must not touch either area: null pointers prove no access.
TEST(Base64, EmptyAndNegativeCountsTouchNothing) {
    for (int32_t count : {0, -1, -4, INT32_MIN}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Base64Encode(nullptr, nullptr, count), 0);
        EXPECT_EQ(Base64Decode(nullptr, nullptr, count), 0);
    }
    for (int32_t count : {1, 2, 3}) EXPECT_EQ(Base64Decode(nullptr, nullptr, count), 0);
    EXPECT_EQ(Base64EncodeText(""), "");
    EXPECT_EQ(Base64DecodeText(""), "");
}

// 4 * ceil(Count / 3) no longer fits in the 32-bit result: refused before any access.
TEST(Base64, EncodeCountWithoutRepresentableResultIsRefused) {
    for (int32_t count : {1610612734, INT32_MAX}) {
        SCOPED_TRACE(count);
        EXPECT_THROW(Base64Encode(nullptr, nullptr, count), std::length_error);
    }
}
