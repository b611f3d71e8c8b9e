// Jet 4 text to UTF-8: plain UTF-16LE and the compressed form.

#include <gtest/gtest.h>

#include "jet/JetText.h"

using namespace qel;

namespace {

// The stored bytes sit in a std::string rather than a C string because zero bytes are part of the
// data. Its size, not a terminator, ends the input.
struct TextCase {
    const char* name;
    std::string stored;
    std::string utf8;
};

// googletest finds this overload by argument lookup and prints the case name instead of a dump of
// the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class Jet4Text : public testing::TestWithParam<TextCase> {};

TEST_P(Jet4Text, DecodesToUtf8) {
    const TextCase& c = GetParam();
    EXPECT_EQ(jet4TextToUtf8(reinterpret_cast<const uint8_t*>(c.stored.data()), c.stored.size()), c.utf8);
}

using std::string_literals::operator""s;

// Worked case: the units D83D and DE00 give 0x10000 + 0x3D * 0x400 + 0x200 = 1F600, which is four
// bytes in UTF-8. The s suffix keeps embedded zeros that a plain literal would lose on conversion.
// Some literals are split because a hex escape takes in every hex digit after it, so an "a" or "b"
// right behind \xFE or \xA9 would become part of the number.
INSTANTIATE_TEST_SUITE_P(Cases, Jet4Text,
                         testing::Values(TextCase{"Utf16", "O\0h\0m\0"s, "Ohm"},
                                         TextCase{"Utf16BeyondLatin1", "\xAC\x20=\0"s, "\xE2\x82\xAC="},
                                         TextCase{"SurrogatePair", "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
                                         TextCase{"LoneSurrogate", "\x3D\xD8x\0"s, "\xEF\xBF\xBDx"},
                                         TextCase{"OddLastByteDropped", "A\0B"s, "A"},
                                         TextCase{"Compressed", "\xFF\xFEOhm \xFC"s, "Ohm \xC3\xBC"},
                                         // a zero byte switches to two-byte characters and back
                                         TextCase{"CompressedWithUnicodeRun",
                                                  "\xFF\xFE"
                                                  "a\0\xAC\x20\xA9\x03\0b"s,
                                                  "a\xE2\x82\xAC\xCE\xA9"
                                                  "b"},
                                         TextCase{"CompressedEmpty", "\xFF\xFE"s, ""},
                                         TextCase{"CompressedLoneLastByte",
                                                  "\xFF\xFE"
                                                  "a\0\xAC"s,
                                                  "a"}),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
