// The judgement of the content key prefix: each page weighed by its evidence,
// the verdict of a bank or a task, and pages deciphered under a wrong prefix
// never judged right however short and many.

#include "pages/KeyEvidence.h"
#include "pages/PageCipher.h"
#include "tests/support/SampleSecrets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using qel::KeyVerdict;
using qel::PageLook;

// Differs from SamplePrefix of the writing tests in its last character only. That is enough, since
// the row key is an MD5 digest and one changed character gives an unrelated key.
const char WrongPrefix[] = "Q7f3pLm9Xa2Rt8Wc4Vb6Nz1Hy5Ks0Jd?";

// Uses EXPECT because ASSERT can't be used in a function that returns a value. A missing file
// fails the test and yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Twelve pages, with each task's question directly before its answers.
std::vector<std::string> samplePages() {
    std::vector<std::string> pages;
    for (int task = 1; task <= 6; ++task)
        for (const char* kind : {".ques.htm", ".ans.htm"})
            pages.push_back(
                readFile(std::string(QEL_TEST_DATA_DIR) + "/sample/expected/" + std::to_string(task) + kind));
    return pages;
}

// What a wrong prefix gives: the page enciphered under the right one,
// deciphered under another.
std::string underWrongPrefix(int32_t id, const std::string& page) {
    // Both are static, so they are built on the first call and reused for the hundreds of pages
    // that follow.
    static qel::PageDecipherer right(qeltest::SampleKeyPrefix);
    static qel::PageDecipherer wrong(WrongPrefix);
    return wrong.decipher(id, right.encipher(id, page));
}

// The standard fixes the output of mt19937 for a given seed, so the exact weights expected of
// random pages hold on every platform.
std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = char(random() & 0xFF);
    return bytes;
}

// Repeats a 63-byte line and cuts it at the exact size, so a page may end inside a word or a tag:
// textOf(4) is "<p>T".
std::string textOf(size_t size) {
    const std::string words = "<p>The leaves take in carbon dioxide and give off oxygen.</p>\r\n";
    std::string text;
    while (text.size() < size) text += words;
    return text.substr(0, size);
}

qel::KeyEvidence judged(const std::vector<std::string>& pages) {
    qel::KeyEvidence evidence;
    for (const std::string& page : pages) evidence.add(page);
    return evidence;
}

// The rows show how the weight moves. Text earns about 0.03 a byte, near 4.7 for 150 bytes and
// near 9 for 300, and stops at 20, which 900 bytes reach. Content that isn't text counts against
// the prefix by much less, down to -2 for long pages. Trailing NULs are dropped before judging:
// "No" with a NUL is judged as 2 bytes, and the 22 bytes of UTF-16 as 21.
TEST(PageEvidence, EachPageWeighsWhatItsLengthAndBytesSay) {
    const struct {
        const char* name;
        std::string page;
        PageLook look;
        size_t judged;
        double least, most;
    } cases[] = {
        {"no bytes", "", PageLook::Empty, 0, 0, 0},
        {"NUL bytes only", std::string(5, '\0'), PageLook::Empty, 0, 0, 0},
        {"a few bytes of text", "Yes!", PageLook::Short, 4, 0.05, 0.2},
        {"a C string", std::string("No\0", 3), PageLook::Short, 2, 0.01, 0.1},
        {"a few bytes with a control byte", "ab\x1b", PageLook::Short, 3, -0.31, -0.29},
        {"15 bytes of text", textOf(15), PageLook::Short, 15, 0.5, 1},
        {"text with trailing NULs", textOf(900) + std::string(3, '\0'), PageLook::Text, 900, 20, 20},
        {"windows-1251 text", std::string(300, '\xF2'), PageLook::Text, 300, 8.9, 9},
        {"150 bytes of text", textOf(150), PageLook::Text, 150, 4.6, 4.8},
        {"200 bytes of text", textOf(200), PageLook::Text, 200, 6, 6.2},
        {"long binary content", "\x89PNG\r\n\x1a\n" + randomBytes(600, 1), PageLook::Binary, 608, -2, -2},
        {"binary of 40 bytes", randomBytes(40, 2), PageLook::Binary, 40, -1, -1},
        {"UTF-16 text", std::string("<\0h\0t\0m\0l\0>\0 \0t\0e\0x\0t\0", 22), PageLook::Binary, 21, -0.73, -0.72},
    };
    for (const auto& c : cases) {
        const qel::PageEvidence page = qel::pageEvidence(c.page);
        EXPECT_EQ(page.look, c.look) << c.name;
        EXPECT_EQ(page.judgedBytes, c.judged) << c.name;
        // The small tolerance absorbs rounding where least and most are the same number, such as
        // 20 or -2.
        EXPECT_GE(page.weight, c.least - 1e-9) << c.name;
        EXPECT_LE(page.weight, c.most + 1e-9) << c.name;
    }
}

TEST(KeyEvidence, VerdictOfBanksAndTasks) {
    std::vector<std::string> wrongSample;
    int32_t id = 1;
    // Each page gets its own Id from 1 to 12, and so its own row key, as rows of a real table
    // would.
    for (const std::string& page : samplePages()) wrongSample.push_back(underWrongPrefix(id++, page));
    std::vector<std::string> withBinary;
    // i = 0, 3, 6 and 9 give random pages, so four pages of ten are binary and six are text. The
    // verdict must still be right, because real content may hold pages that aren't text.
    for (int i = 0; i < 10; ++i) withBinary.push_back(i % 3 == 0 ? randomBytes(2000, i) : textOf(300));
    std::vector<std::string> shortWrong;
    // Lengths cycle through 1 to 8 bytes. One such page says almost nothing, so this case needs
    // the small weights of many pages to add up to a verdict.
    for (int i = 0; i < 200; ++i) shortWrong.push_back(underWrongPrefix(i, textOf(1 + i % 8)));

    // The cases mark out both limits: 150 bytes of text are too little to say right, while one
    // page of 500 bytes read under a wrong prefix is enough to say wrong. Pages too short to
    // decide give CannotTell, as does having no pages at all.
    const struct {
        const char* name;
        std::vector<std::string> pages;
        KeyVerdict verdict;
    } cases[] = {
        {"the sample", samplePages(), KeyVerdict::Right},
        {"the sample under a wrong prefix", wrongSample, KeyVerdict::Wrong},
        {"one long page of text", {textOf(2000)}, KeyVerdict::Right},
        {"one page of 150 bytes", {textOf(150)}, KeyVerdict::CannotTell},
        {"a task of one long page under a wrong prefix", {underWrongPrefix(7, textOf(500))}, KeyVerdict::Wrong},
        {"a task of short pages", {"<b>?</b>", "OK", std::string("No\0", 3), ""}, KeyVerdict::CannotTell},
        {"a binary page beside a page of text", {randomBytes(700, 3), textOf(400)}, KeyVerdict::Right},
        {"a bank with a third of binary pages", withBinary, KeyVerdict::Right},
        {"200 short pages under a wrong prefix", shortWrong, KeyVerdict::Wrong},
        {"no pages", {}, KeyVerdict::CannotTell},
    };
    for (const auto& c : cases) EXPECT_EQ(judged(c.pages).verdict(), c.verdict) << c.name;
}

// Under a wrong prefix the chance of a verdict of right is below one in a
// million whatever the pages' lengths: thousands of small banks of short
// pages, the hardest case, are never judged right.
TEST(KeyEvidence, PagesUnderAWrongPrefixAreNeverJudgedRight) {
    std::mt19937 random(2024);
    qel::PageDecipherer wrongKeys(WrongPrefix);
    int wrong = 0;
    constexpr int Banks = 2000;
    for (int bank = 0; bank < Banks; ++bank) {
        qel::KeyEvidence evidence;
        const int pages = 1 + int(random() % 40);
        for (int i = 0; i < pages; ++i) {
            // Sizes of 1 to 64 bytes keep the pages where noise can still pass for text by chance.
            const size_t size = 1 + random() % 64;
            // The text is handed over as if it were stored bytes. Deciphering bytes that were
            // never enciphered under that key gives noise too, so no enciphering step is needed.
            evidence.add(wrongKeys.decipher(int32_t(random()), textOf(size)));
        }
        // Only Right is forbidden here. CannotTell is a fair answer for a bank of one or two short
        // pages.
        ASSERT_NE(evidence.verdict(), KeyVerdict::Right) << "bank " << bank << ", weight " << evidence.weight();
        if (evidence.verdict() == KeyVerdict::Wrong) ++wrong;
    }
    // Most such banks hold enough to say wrong.
    EXPECT_GT(wrong, Banks / 2);
}

}  // namespace
