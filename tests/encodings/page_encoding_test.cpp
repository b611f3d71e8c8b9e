// Pages read in their own encoding: the charset a page declares, found as a
// browser finds it; the code pages checked against the C library's.

#include "encodings/PageEncoding.h"
#include "tests/support/OddBank.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace qel;

namespace {

// A null expectation covers two situations: the page declares nothing that counts, or it names a
// charset that has no Encoding here. EXPECT rather than ASSERT lets the remaining cases run after
// a mismatch, and the case's name tells which one failed.
TEST(PageEncoding, DeclaredCharsetFoundAsABrowserFindsIt) {
    // Long enough to push a declaration out of the searched range: 3 bytes of opening tag, 1100 of
    // filler and 4 of closing tag put the meta at offset 1107, past 1024.
    const std::string filler(1100, 'x');
    // The UTF-16 page is built with an explicit length of 8 because it contains zero bytes;
    // without the length the string would end at the first of them, after three bytes.
    const struct {
        const char* name;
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
        for (int byte = 0; byte < 256; ++byte) {
            all += char(byte);
            // UTF-32LE gives one character as four bytes without a byte order mark, so a single
            // 32-bit read on a little-endian machine is the code point: E9 in CP1252 becomes E9 00
            // 00 00, read as U+00E9. A null result selects the byte's own number instead.
            const QByteArray theirs = qeltest::iconvConverted(QByteArray(1, char(byte)), page.charset, "UTF-32LE");
            const char32_t expected =
                theirs.isNull() ? char32_t(byte) : char32_t(*reinterpret_cast<const uint32_t*>(theirs.constData()));
            EXPECT_EQ(codePageCharacter(page.encoding, uint8_t(byte)), expected) << page.charset << " byte " << byte;
        }
        // Declared outside the expression so that it is still alive if the text asUtf8 returns
        // refers to it while fromUtf8 reads it.
        std::string scratch;
        EXPECT_EQ(fromUtf8(asUtf8(all, page.encoding, scratch), page.encoding), all) << page.charset;
    }
    // A character the code page lacks becomes one question mark, however many UTF-8 bytes it had:
    // the two-byte Greek letter and the four-byte emoji give one each, while the Cyrillic letter
    // U+0424 has a place in windows-1251, at D4.
    EXPECT_EQ(fromUtf8("\xCE\xA6 \xD0\xA4 \xF0\x9F\x98\x80", Encoding::Windows1251), "? \xD4 ?");
}

}  // namespace
