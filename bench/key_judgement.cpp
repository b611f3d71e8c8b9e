// key_judgement: the error rates of the judgement of the content key prefix
// (pages/KeyEvidence.h), measured on generated pages. Nothing is timed.
//
//   1. Pages of every length from 1 to 4096 bytes deciphered under a wrong
//      prefix (enciphered under one, deciphered under another): how often they
//      look like text, against the chance the rule assumes.
//   2. Legitimate pages of every length (ASCII HTML, Cyrillic and Greek in
//      UTF-8, windows-1251, KOI8-R, windows-1252; with and without a trailing
//      NUL): how often they look like text.
//   3. The verdict on a task (what the window's notice weighs), on the first
//      32 pages of a bank (what export and search check) and on a bank of 200
//      pages (verify, rekey), under the right prefix (a false alarm is a
//      verdict of wrong) and under a wrong one (a miss is a verdict of right).
//      Pages are drawn as real banks hold them: lengths from a few bytes to
//      8 KiB, some of a few bytes, some empty, some with a trailing NUL, some
//      binary content.
//
// usage: key_judgement [--smoke] [--seed N]
//
// The output is Markdown, for docs/qel-pages.md.

#include "pages/KeyEvidence.h"
#include "pages/PageCipher.h"
#include "pages/PageText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

const char RightPrefix[] = "k3Y-judgement.right+prefix|bench";
const char WrongPrefix[] = "k3Y-judgement.wrong+prefix|bench";

enum class Script { Ascii, Utf8Cyrillic, Utf8Greek, Windows1251, Koi8R, Windows1252 };
constexpr Script Scripts[] = {Script::Ascii,       Script::Utf8Cyrillic, Script::Utf8Greek,
                              Script::Windows1251, Script::Koi8R,        Script::Windows1252};
const char* const ScriptNames[] = {"ASCII HTML",   "Cyrillic, UTF-8", "Greek, UTF-8",
                                   "windows-1251", "KOI8-R",          "windows-1252"};

std::mt19937_64 random_;

size_t uniform(size_t from, size_t to) {
    return from + size_t(random_() % (to - from + 1));
}

double chance() {
    return double(random_() >> 11) / double(1ull << 53);
}

// A length between `from` and `to`, as likely in each doubling.
size_t logUniform(size_t from, size_t to) {
    return size_t(std::exp(std::log(double(from)) + chance() * (std::log(double(to)) - std::log(double(from)))));
}

// One letter of the script, as the page's bytes.
void appendLetter(std::string& out, Script script) {
    switch (script) {
        case Script::Ascii:
            out += char('a' + uniform(0, 25));
            return;
        case Script::Utf8Cyrillic: {
            const unsigned c = 0x430 + unsigned(uniform(0, 31));  // а to я
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
            return;
        }
        case Script::Utf8Greek: {
            const unsigned c = 0x3B1 + unsigned(uniform(0, 24));  // α to ω
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
            return;
        }
        case Script::Windows1251:
        case Script::Koi8R:
            out += char(0xC0 + uniform(0, 63));  // the Cyrillic letters of both
            return;
        case Script::Windows1252:
            // Mostly ASCII, an accented letter now and then.
            out += uniform(0, 5) == 0 ? char(0xE0 + uniform(0, 31)) : char('a' + uniform(0, 25));
            return;
    }
}

// A page of text of exactly `size` bytes: tags, words, punctuation, line ends.
std::string textPage(size_t size, Script script, bool trailingNul) {
    std::string page = "<html><head><title>";
    while (page.size() < size) {
        const size_t words = uniform(3, 12);
        for (size_t w = 0; w < words; ++w) {
            const size_t letters = uniform(1, 9);
            for (size_t l = 0; l < letters; ++l) appendLetter(page, script);
            page += uniform(0, 8) == 0 ? ", " : " ";
        }
        page += uniform(0, 3) == 0 ? ".</p>\r\n<p>" : ". ";
        if (uniform(0, 10) == 0) page += "&nbsp;<b>2 &lt; 3</b>\t";
    }
    page.resize(size);
    if (trailingNul && size > 0) page.back() = '\0';
    return page;
}

// Binary content as a bank may hold it (an image): a signature, then bytes
// that look random.
std::string binaryPage(size_t size) {
    std::string page("\x89PNG\r\n\x1a\n", 8);
    while (page.size() < size) page += char(random_() & 0xFF);
    page.resize(size);
    return page;
}

// A page as real banks hold them.
std::string bankPage(bool question) {
    const double kind = chance();
    if (kind < 0.02) return std::string();
    if (kind < 0.04) return binaryPage(logUniform(64, 8192));
    const bool trailingNul = chance() < 0.05;
    const Script script = Scripts[uniform(0, 5)];
    if (!question && kind < 0.19) return textPage(uniform(1, 8), script, trailingNul);
    return textPage(question ? logUniform(8, 8192) : logUniform(16, 4096), script, trailingNul);
}

qel::PageDecipherer& rightKeys() {
    static qel::PageDecipherer keys(RightPrefix);
    return keys;
}

qel::PageDecipherer& wrongKeys() {
    static qel::PageDecipherer keys(WrongPrefix);
    return keys;
}

// The page as a wrong prefix shows it.
std::string underWrongPrefix(int32_t id, const std::string& page) {
    return wrongKeys().decipher(id, rightKeys().encipher(id, page));
}

// The chance that `n` random bytes look like text, as the rule takes it.
double assumedChance(size_t n) {
    const double p = qel::ControlByteValues / 256.0;
    double sum = 0;
    for (size_t k = 0; k <= n / 50; ++k)
        sum += std::exp(std::lgamma(double(n) + 1) - std::lgamma(double(k) + 1) - std::lgamma(double(n - k) + 1) +
                        double(k) * std::log(p) + double(n - k) * std::log1p(-p));
    return sum;
}

std::string percent(int64_t part, int64_t whole) {
    char text[64];
    if (part == 0)
        std::snprintf(text, sizeof text, "0 of %lld", static_cast<long long>(whole));
    else
        std::snprintf(text, sizeof text, "%.3g %% (%lld of %lld)", 100.0 * double(part) / double(whole),
                      static_cast<long long>(part), static_cast<long long>(whole));
    return text;
}

void wrongPrefixByLength(size_t longest, int perLength) {
    std::printf("## Pages deciphered under a wrong prefix, by length\n\n");
    std::printf("%d pages of each length from 1 to %zu bytes, grouped.\n\n", perLength, longest);
    std::printf("| length (bytes) | look like text, measured | chance assumed by the rule | mean weight |\n");
    std::printf("|---|---:|---:|---:|\n");
    size_t from = 1;
    int32_t id = 1;
    while (from <= longest) {
        const size_t to = std::min(longest, from < 4 ? from : from * 2 - 1);
        int64_t pages = 0, text = 0;
        double assumed = 0, weight = 0;
        for (size_t n = from; n <= to; ++n) {
            for (int i = 0; i < perLength; ++i) {
                const std::string page = underWrongPrefix(id++, textPage(n, Script::Ascii, false));
                const qel::PageEvidence evidence = qel::pageEvidence(page);
                text += evidence.text ? 1 : 0;
                weight += evidence.weight;
                ++pages;
            }
            assumed += assumedChance(n) * perLength;
        }
        std::printf("| %zu%s | %.4g %% | %.4g %% | %+.3f |\n", from,
                    to == from ? "" : (" to " + std::to_string(to)).c_str(), 100.0 * double(text) / double(pages),
                    100.0 * assumed / double(pages), weight / double(pages));
        from = to + 1;
    }
    std::printf("\n");
}

void legitimatePages(size_t longest) {
    std::printf("## Legitimate pages of every length\n\n");
    std::printf("Each script at every length from 1 to %zu bytes, with and without a trailing NUL.\n\n", longest);
    std::printf("| pages | look like text |\n|---|---:|\n");
    for (const Script script : Scripts) {
        int64_t pages = 0, text = 0;
        for (size_t n = 1; n <= longest; ++n)
            for (const bool nul : {false, true}) {
                text += qel::pageEvidence(textPage(n, script, nul)).text ? 1 : 0;
                ++pages;
            }
        std::printf("| %s | %s |\n", ScriptNames[int(script)], percent(text, pages).c_str());
    }
    std::printf("\n");
}

struct Verdicts {
    int64_t right = 0, wrong = 0, cannotTell = 0;
    void add(qel::KeyVerdict verdict) {
        ++(verdict == qel::KeyVerdict::Right ? right : verdict == qel::KeyVerdict::Wrong ? wrong : cannotTell);
    }
    int64_t total() const { return right + wrong + cannotTell; }
};

// `count` groups of pages, each judged under the right prefix and under a
// wrong one; as export and search judge, stopping at the first verdict of right
// when told to.
void verdicts(const char* what, int count, const std::function<std::vector<std::string>()>& group,
              bool stopAtRight = false) {
    Verdicts underRight, underWrong;
    int32_t id = 1;
    for (int i = 0; i < count; ++i) {
        qel::KeyEvidence right, wrong;
        bool rightDone = false, wrongDone = false;
        for (const std::string& page : group()) {
            if (!rightDone) right.add(page);
            if (!wrongDone) wrong.add(underWrongPrefix(id++, page));
            rightDone = stopAtRight && right.verdict() == qel::KeyVerdict::Right;
            wrongDone = stopAtRight && wrong.verdict() == qel::KeyVerdict::Right;
        }
        underRight.add(right.verdict());
        underWrong.add(wrong.verdict());
    }
    std::printf("| %s | %s | %s | **%s** | %s | %s | **%s** |\n", what, percent(underRight.right, count).c_str(),
                percent(underRight.cannotTell, count).c_str(), percent(underRight.wrong, count).c_str(),
                percent(underWrong.wrong, count).c_str(), percent(underWrong.cannotTell, count).c_str(),
                percent(underWrong.right, count).c_str());
}

std::vector<std::string> task() {
    std::vector<std::string> pages{bankPage(true)};
    // The window weighs the question page and the answers page (all answers one after another).
    std::string answers;
    for (size_t i = uniform(0, 6); i > 0; --i) answers += bankPage(false);
    pages.push_back(answers);
    return pages;
}

std::vector<std::string> bankPages(size_t count) {
    std::vector<std::string> pages;
    for (size_t i = 0; i < count; ++i) pages.push_back(bankPage(i % 5 == 0));
    return pages;
}

std::vector<std::string> shortPages(size_t count) {
    std::vector<std::string> pages;
    for (size_t i = 0; i < count; ++i) pages.push_back(textPage(uniform(1, 16), Scripts[uniform(0, 5)], false));
    return pages;
}

}  // namespace

int main(int argc, char* argv[]) {
    bool smoke = false;
    unsigned long long seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: key_judgement [--smoke] [--seed N]\n");
            return 2;
        }
    }
    random_.seed(seed);
    const int scale = smoke ? 1 : 100;

    std::printf("# The judgement of the content key prefix, measured (seed %llu)\n\n", seed);
    wrongPrefixByLength(smoke ? 64 : 4096, smoke ? 2 : 40);
    legitimatePages(smoke ? 64 : 4096);

    std::printf("## Verdicts\n\n");
    std::printf(
        "| judged | right prefix: right | cannot tell | wrong (false alarm) | wrong prefix: wrong | "
        "cannot tell | right (miss) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    verdicts("a task in the window", 200 * scale, task);
    verdicts(
        "the first 32 pages (export, search)", 20 * scale, [] { return bankPages(32); }, true);
    verdicts("a bank of 200 pages (verify, rekey)", 5 * scale, [] { return bankPages(200); });
    verdicts("a bank of 10 pages of 1 to 16 bytes", 50 * scale, [] { return shortPages(10); });
    verdicts("a bank of 100 pages of 1 to 16 bytes", 10 * scale, [] { return shortPages(100); });
    return 0;
}
