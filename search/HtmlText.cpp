#include "search/HtmlText.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qel {

namespace {

struct NamedReference {
    const char* name;
    char32_t character;
};

const NamedReference NamedReferences[] = {
#include "search/HtmlEntities.inc"
};

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiAlnum(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool isBlockElement(std::string_view name) {
    using namespace std::string_view_literals;
    static constexpr std::string_view Blocks[] = {
        "p"sv,          "br"sv,   "div"sv,  "li"sv,      "ul"sv,    "ol"sv,      "tr"sv,      "td"sv,     "th"sv,
        "table"sv,      "h1"sv,   "h2"sv,   "h3"sv,      "h4"sv,    "h5"sv,      "h6"sv,      "hr"sv,     "title"sv,
        "blockquote"sv, "pre"sv,  "dd"sv,   "dt"sv,      "dl"sv,    "section"sv, "article"sv, "header"sv, "footer"sv,
        "body"sv,       "head"sv, "html"sv, "caption"sv, "tbody"sv, "thead"sv,   "tfoot"sv,   "center"sv};
    for (const std::string_view block : Blocks)
        if (block.size() == name.size() && equalsIgnoringCase(name, block)) return true;
    return false;
}

// Bytes that end a run of ordinary text.
constexpr std::array<bool, 256> specialBytes() {
    std::array<bool, 256> special{};
    constexpr unsigned char Specials[] = {'<', '&', ' ', '\t', '\n', '\v', '\f', '\r', 0xC2};
    for (const unsigned char c : Specials) special[c] = true;
    return special;
}

constexpr std::array<bool, 256> IsSpecial = specialBytes();

#ifdef __SSE2__
// The special bytes of 16 at once (0xFF where special).
__m128i specialLanes(__m128i bytes) {
    const auto is = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // Tab to carriage return: the bytes 9 to 13, that is byte - 9 at most 4.
    const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i controlSpace = _mm_cmpeq_epi8(_mm_max_epu8(fromTab, _mm_set1_epi8(4)), _mm_set1_epi8(4));
    return _mm_or_si128(_mm_or_si128(_mm_or_si128(is('<'), is('&')), _mm_or_si128(is(' '), is('\xC2'))), controlSpace);
}
#endif

// Where a run of ordinary text that goes on at `from` stops: at the next
// special byte, except that a single space between ordinary bytes comes out
// as it is, so the run takes it in. Sixteen bytes at a time where it can.
size_t runEnd(std::string_view page, size_t from) {
    const size_t n = page.size();
    size_t at = from;
#ifdef __SSE2__
    // A space stops the run when the byte after it is special: both loaded.
    for (; at + 17 <= n; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.data() + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.data() + at + 1));
        const __m128i space = _mm_cmpeq_epi8(here, _mm_set1_epi8(' '));
        const __m128i stop =
            _mm_or_si128(_mm_andnot_si128(space, specialLanes(here)), _mm_and_si128(space, specialLanes(next)));
        if (const int lanes = _mm_movemask_epi8(stop)) return at + size_t(__builtin_ctz(unsigned(lanes)));
    }
#endif
    while (at < n) {
        if (!IsSpecial[static_cast<unsigned char>(page[at])])
            ++at;
        else if (page[at] == ' ' && at + 1 < n && !IsSpecial[static_cast<unsigned char>(page[at + 1])])
            at += 2;
        else
            break;
    }
    return at;
}

// The reference starting at page[at] ('&'): its length and character, or 0
// when it is not one (the '&' then stands for itself).
size_t reference(std::string_view page, size_t at, char32_t& character) {
    const size_t end = page.find(';', at + 1);
    if (end == std::string_view::npos || end - at > 12) return 0;
    const std::string_view body = page.substr(at + 1, end - at - 1);
    if (!body.empty() && body[0] == '#') {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        uint32_t code = 0;
        for (const char d : digits) {
            int value;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && asciiLower(d) >= 'a' && asciiLower(d) <= 'f')
                value = asciiLower(d) - 'a' + 10;
            else
                return 0;
            code = code * (hex ? 16 : 10) + uint32_t(value);
            if (code > 0x10FFFF) return 0;
        }
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return 0;
        // Browsers read these numbers as windows-1252 bytes (&#150; is a dash).
        character = code >= 0x80 && code <= 0x9F ? codePageCharacter(Encoding::Windows1252, uint8_t(code)) : code;
        return end - at + 1;
    }
    const auto found = std::lower_bound(
        std::begin(NamedReferences), std::end(NamedReferences), body,
        [](const NamedReference& entry, std::string_view name) { return std::string_view(entry.name) < name; });
    if (found == std::end(NamedReferences) || std::string_view(found->name) != body) return 0;
    character = found->character;
    return end - at + 1;
}

// Where "</name" starts at or after `from`, any case; npos when nowhere.
size_t closingTag(std::string_view page, size_t from, std::string_view name) {
    for (size_t at = page.find("</", from); at != std::string_view::npos; at = page.find("</", at + 2))
        if (equalsIgnoringCase(page.substr(at + 2, name.size()), name)) return at;
    return std::string_view::npos;
}

}  // namespace

void pageText(std::string_view page, Encoding fallback, std::string& text, std::string& scratch) {
    page = pageAsUtf8(page, fallback, scratch);
    text.clear();
    text.reserve(page.size());
    bool space = true;  // no space at the start
    const auto addSpace = [&] {
        if (!space) text += ' ';
        space = true;
    };
    const size_t n = page.size();
    for (size_t i = 0; i < n;) {
        const char c = page[i];
        if (c == '<' && i + 1 < n &&
            (isAsciiLetter(page[i + 1]) || page[i + 1] == '/' || page[i + 1] == '!' || page[i + 1] == '?')) {
            if (page.compare(i, 4, "<!--") == 0) {
                const size_t end = page.find("-->", i + 4);
                i = end == std::string_view::npos ? n : end + 3;
                continue;
            }
            const size_t end = page.find('>', i + 1);
            if (end == std::string_view::npos) break;
            const bool opening = page[i + 1] != '/';
            const size_t nameStart = i + (opening ? 1 : 2);
            size_t nameEnd = nameStart;
            while (nameEnd < end && isAsciiAlnum(page[nameEnd])) ++nameEnd;
            const std::string_view name = page.substr(nameStart, nameEnd - nameStart);
            i = end + 1;
            if (opening && (equalsIgnoringCase(name, "script") || equalsIgnoringCase(name, "style"))) {
                const size_t close = closingTag(page, i, name);
                i = close == std::string_view::npos ? n : close;
                addSpace();
            } else if (isBlockElement(name)) {
                addSpace();
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            addSpace();
            ++i;
            continue;
        }
        if (c == '\xC2' && i + 1 < n && page[i + 1] == '\xA0') {  // no-break space
            addSpace();
            i += 2;
            continue;
        }
        if (c == '&') {
            char32_t character = 0;
            if (const size_t length = reference(page, i, character)) {
                if (character == 0xA0 || character == ' ' || (character >= '\t' && character <= '\r')) {
                    addSpace();
                } else {
                    appendUtf8(text, character);
                    space = false;
                }
                i += length;
                continue;
            }
        }
        // A run of ordinary text, appended at once.
        const size_t end = runEnd(page, i + 1);
        text.append(page, i, end - i);
        space = false;
        i = end;
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
}

std::string pageText(std::string_view page, Encoding fallback) {
    std::string text;
    std::string scratch;
    pageText(page, fallback, text, scratch);
    return text;
}

QString htmlEscaped(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    return escaped.replace('\'', QLatin1String("&#39;"));
}

}  // namespace qel
