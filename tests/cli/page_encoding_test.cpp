// Pages read in their own encoding: the charset a page declares, found as a
// browser finds it; the code pages checked against the C library's; a page's
// text in each case; the terminal's encoding from its locale.

#include "cli/TerminalText.h"
#include "encodings/PageEncoding.h"
#include "search/HtmlText.h"
#include "tests/support/OddBank.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A row expecting std::nullopt is a page that settles nothing by itself. Choosing an encoding for
// it is left to pageText() and its fallback, tested further down.
TEST(PageEncoding, DeclaredCharsetFoundAsABrowserFindsIt) {
    // Has to outrun the 1024 bytes that are searched. With "<p>" before it and "</p>" after, the
    // meta tag starts at offset 3 + 1100 + 4 = 1107, so its charset must go unseen. A filler of
    // 996 bytes or fewer would put the whole tag back in the searched part.
    const std::string filler(1100, 'x');
    const struct {
        const char* name;
        // A std::string because the UTF-16 row holds zero bytes. Its length, 8, is passed
        // explicitly, or the text would end at the first of them.
        std::string page;
        std::optional<Encoding> declared;
    } cases[] = {
        {"meta charset", "<html><head><meta charset=\"windows-1251\">", Encoding::Windows1251},
        {"upper case, unquoted", "<META CHARSET=KOI8-R>", Encoding::Koi8R},
        {"spaces around", "<meta charset = ' cp1251 ' >", Encoding::Windows1251},
        {"http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=cp1251\">",
         Encoding::Windows1251},
        {"content before http-equiv, quoted charset",
         "<meta content='text/html; charset=\"koi8-r\"' http-equiv=content-type>", Encoding::Koi8R},
        {"content without http-equiv", "<meta content=\"text/html; charset=koi8-r\">", std::nullopt},
        {"a meta of another kind", "<meta name=\"description\" content=\"charset=koi8-r\">", std::nullopt},
        {"latin1 means windows-1252", "<meta charset=latin1>", Encoding::Windows1252},
        {"UTF-16 in a byte page means UTF-8", "<meta charset=utf-16>", Encoding::Utf8},
        {"an encoding not known here", "<meta charset=x-mac-cyrillic>", std::nullopt},
        {"the first known declaration wins", "<meta charset=bogus><meta charset=koi8-r><meta charset=utf-8>",
         Encoding::Koi8R},
        {"in a comment", "<!-- <meta charset=\"koi8-r\"> --><p>", std::nullopt},
        {"in another tag's value", "<a title=\"<meta charset=koi8-r>\">x</a>", std::nullopt},
        {"past the first 1024 bytes", "<p>" + filler + "</p><meta charset=koi8-r>", std::nullopt},
        {"a UTF-8 byte order mark wins", "\xEF\xBB\xBF<meta charset=koi8-r>", Encoding::Utf8},
        {"a UTF-16 byte order mark", std::string("\xFF\xFE<\0p\0>\0", 8), Encoding::Utf16LE},
        {"nothing declared", "<p>caf\xE9</p>", std::nullopt},
        {"a page cut inside a tag", "<meta charset=\"koi8", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(declaredEncoding(c.page), c.declared) << c.name;
}

// Every byte of each code page is the character the C library reads it as (a
// byte it leaves undefined is the C1 control of that number), and writing the
// text back gives the bytes again.
TEST(PageEncoding, CodePagesAgreeWithTheCLibrary) {
    const struct {
        Encoding encoding;
        const char* charset;
    } pages[] = {{Encoding::Windows1252, "CP1252"}, {Encoding::Windows1251, "CP1251"}, {Encoding::Koi8R, "KOI8-R"}};
    for (const auto& page : pages) {
        std::string all;
        // An int, since a counter of one byte could never reach 256 and the loop would not end.
        for (int byte = 0; byte < 256; ++byte) {
            all += char(byte);
            // Bytes are converted one at a time, so that an undefined byte fails alone and its
            // neighbours still get an answer. UTF-32LE gives one four-byte unit per character.
            const QByteArray theirs = qeltest::iconvConverted(QByteArray(1, char(byte)), page.charset, "UTF-32LE");
            // A null result stands for a byte the C library leaves undefined: 0x81 in CP1252 is
            // then expected as U+0081. Otherwise the four bytes are read as a native integer,
            // which relies on a little-endian host.
            const char32_t expected =
                theirs.isNull() ? char32_t(byte) : char32_t(*reinterpret_cast<const uint32_t*>(theirs.constData()));
            EXPECT_EQ(codePageCharacter(page.encoding, uint8_t(byte)), expected) << page.charset << " byte " << byte;
        }
        std::string scratch;
        // All 256 bytes make the round trip in one string. This holds only if no two bytes of a
        // page share a character, the undefined ones included.
        EXPECT_EQ(fromUtf8(asUtf8(all, page.encoding, scratch), page.encoding), all) << page.charset;
    }
    // What the code page lacks becomes one "?" per character, not per byte. The Greek letter (two
    // bytes) and the emoji (four) give one each, while the Cyrillic letter between them becomes
    // the single byte D4.
    EXPECT_EQ(fromUtf8("\xCE\xA6 \xD0\xA4 \xF0\x9F\x98\x80", Encoding::Windows1251), "? \xD4 ?");
}

// The rows fix the order of the rules: a byte order mark or a declared charset comes first, then
// UTF-8 if the bytes are valid as such, and the fallback last.
TEST(PageEncoding, PageTextReadInTheEncodingTheRulesGive) {
    const QByteArray sun("\xD0\xA1\xD0\xBE\xD0\xBB\xD0\xBD\xD1\x86\xD0\xB5");  // "Солнце"
    // Made with the C library's converter, so the input does not depend on the code page tables
    // under test.
    const std::string sun1251 = qeltest::iconvConverted(sun, "UTF-8", "CP1251").toStdString();
    const std::string sunKoi = qeltest::iconvConverted(sun, "UTF-8", "KOI8-R").toStdString();
    const struct {
        const char* name;
        std::string page;
        Encoding fallback;
        // Expected text in UTF-8. The same six bytes give different text under each fallback: D1,
        // the first of them, is U+0421 in windows-1251 but U+00D1 in windows-1252, hence C3 91 at
        // the start of that row's text.
        std::string text;
    } cases[] = {
        {"declared windows-1251", "<meta charset=cp1251><p>" + sun1251, Encoding::Windows1252, sun.toStdString()},
        {"declared KOI8-R, the fallback aside", "<meta charset=koi8-r>" + sunKoi, Encoding::Windows1251,
         sun.toStdString()},
        {"undeclared, in the fallback", "<p>" + sun1251 + "</p>", Encoding::Windows1251, sun.toStdString()},
        {"undeclared, windows-1252 by default", "<p>" + sun1251 + "</p>", Encoding::Windows1252,
         "\xC3\x91\xC3\xAE\xC3\xAB\xC3\xAD\xC3\xB6\xC3\xA5"},
        {"valid UTF-8 before the fallback", "<p>" + sun.toStdString(), Encoding::Windows1251, sun.toStdString()},
        {"UTF-16 with its byte order mark", std::string("\xFF\xFE<\0b\0>\0\xA6\x03", 10), Encoding::Windows1252,
         "\xCE\xA6"},
        {"invalid UTF-8 in a page that declares it",
         "<meta charset=utf-8>a\xFF"
         "b",
         Encoding::Windows1252,
         "a\xEF\xBF\xBD"
         "b"},
        {"a number reference read as windows-1252", "1&#150;2", Encoding::Windows1252,
         "1\xE2\x80\x93"
         "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(pageText(c.page, c.fallback), c.text) << c.name;
}

// A codeset with no counterpart here, such as EUC-JP, gives UTF-8, and so does plain ASCII, which
// glibc calls ANSI_X3.4-1968. ISO-8859-1 is taken as windows-1252, as it is for pages.
TEST(TerminalText, EncodingNamedByTheLocale) {
    const struct {
        const char* codeset;
        Encoding encoding;
    } cases[] = {
        {"UTF-8", Encoding::Utf8},         {"ANSI_X3.4-1968", Encoding::Utf8},    {"KOI8-R", Encoding::Koi8R},
        {"CP1251", Encoding::Windows1251}, {"ISO-8859-1", Encoding::Windows1252}, {"EUC-JP", Encoding::Utf8},
    };
    for (const auto& c : cases) EXPECT_EQ(terminalEncodingFor(c.codeset), c.encoding) << c.codeset;
}

}  // namespace
