// The "looks like text" rule on real pages, on pages deciphered under a wrong
// prefix, and on short and edge-case pages.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "pages/PageCipher.h"
#include "pages/PageText.h"
#include "tests/support/SampleSecrets.h"

namespace {

// A file that can't be opened fails the test here but still returns an empty string, which
// looksLikeText accepts. The EXPECT is what reports it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string SampleDir = std::string(QEL_TEST_DATA_DIR) + "/sample/expected/";

TEST(PageText, SamplePagesLookLikeText) {
    for (int task = 1; task <= 6; ++task)
        for (const char* kind : {".ques.htm", ".ans.htm"}) {
            const std::string path = SampleDir + std::to_string(task) + kind;
            EXPECT_TRUE(qel::looksLikeText(ReadFile(path))) << path;
        }
}

TEST(PageText, PagesUnderAWrongPrefixAreSuspect) {
    // A real page enciphered under one prefix and deciphered under another.
    const std::string page = ReadFile(SampleDir + "1.ques.htm");
    // Noise on a very short page could pass as text by chance, and an empty page counts as text,
    // so the sample must be long enough for the result to mean something.
    ASSERT_GT(page.size(), 100u);
    qel::PageDecipherer right(qeltest::SampleKeyPrefix);
    qel::PageDecipherer wrong("Q7f3pLm9Xa2Rt8Wc4Vb6Nz1Hy5Ks0Jd?");
    for (int32_t id = 1; id <= 50; ++id) {
        const std::string stored = right.encipher(id, page);
        // Shows that the stored bytes are sound under the right prefix, so the suspect results
        // below come from the wrong key alone.
        ASSERT_EQ(right.decipher(id, stored), page);
        EXPECT_FALSE(qel::looksLikeText(wrong.decipher(id, stored))) << "Id " << id;
        // The Id is part of the row key, so reading a row under its neighbour's Id gives noise
        // just as a wrong prefix does.
        EXPECT_FALSE(qel::looksLikeText(right.decipher(id + 1, stored))) << "Id " << id << " read as another row";
    }
}

// `count` control bytes spread evenly over `size` bytes of text.
std::string spread(size_t size, size_t count) {
    std::string page(size, 'x');
    // Multiplying before dividing keeps the spacing even when it isn't a whole number: 21 in 1000
    // fall at 0, 47, 95 and so on. Positions stay distinct as long as count is not above size.
    for (size_t i = 0; i < count; ++i) page[i * size / count] = '\x01';
    return page;
}

// The cases pin the limit at one control byte in 50, inclusive: 1 in 50 and 20 in 1000 are both 2%
// and pass, while 1 in 49 and 21 in 1000 are just over and fail. Tab, CR, LF and FF don't count,
// NUL and DEL do, and bytes from 0x80 up are accepted. UTF-16 fails because half its bytes here
// are NUL.
TEST(PageText, EdgeCases) {
    const struct {
        const char* name;
        std::string page;
        bool text;
    } cases[] = {
        {"empty", "", true},
        {"one letter", "a", true},
        {"one NUL", std::string(1, '\0'), false},
        {"tab CR LF FF only", "\t\r\n\f", true},
        {"8-bit code page", std::string(200, '\xE0'), true},
        {"UTF-8", "<p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC</p>", true},
        {"one control byte in 50", std::string(49, 'x') + '\x01', true},
        {"one control byte in 49", std::string(48, 'x') + '\x01', false},
        {"DEL counts", std::string(10, 'x') + '\x7F', false},
        {"20 control bytes in 1000, spread", spread(1000, 20), true},
        {"21 control bytes in 1000, spread", spread(1000, 21), false},
        {"all 700 bytes control", std::string(700, '\x02'), false},
        {"UTF-16 text", std::string("<\0h\0t\0m\0l\0>\0", 12), false},
    };
    for (const auto& c : cases) EXPECT_EQ(qel::looksLikeText(c.page), c.text) << c.name;
}

// About one random byte in nine is a control byte even with tab, LF, FF and CR left out. The
// shortest page, 64 bytes, thus holds about seven where the limit allows one.
TEST(PageText, RandomBytesOfAPageLengthAreSuspect) {
    std::mt19937 rng(7);
    for (size_t len : {64, 512, 4096}) {
        std::string bytes(len, '\0');
        for (auto& b : bytes) b = static_cast<char>(rng());
        EXPECT_FALSE(qel::looksLikeText(bytes)) << len;
    }
}

}  // namespace
