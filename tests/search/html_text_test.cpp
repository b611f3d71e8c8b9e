// A page's searchable text: tags gone, references decoded, space folded, read
// in the encoding the page's rules give; HTML escaping.

#include "encodings/PageEncoding.h"
#include "search/HtmlText.h"
#include "tests/support/OddBank.h"

#include <gtest/gtest.h>

#include <string>

using namespace qel;

namespace {

// Tags such as p and br part words, while b and i leave no gap, so "<b>bo</b>ld" gives "bold". A
// "<" followed by a space stays text, but an unclosed "<p" swallows the rest of the page.
TEST(PageText, TagsGoEntitiesAreDecodedSpaceIsOne) {
    const struct {
        std::string page;
        const char* text;
    } cases[] = {
        {"<p>One</p><p>two</p>", "One two"},
        {"<b>bo</b>ld and <i>it</i>alic", "bold and italic"},
        {"a &lt;tag&gt; &amp; &quot;q&quot; &#65;&#x42; &Omega; &#x1F600;",
         "a <tag> & \"q\" AB \xce\xa9 \xf0\x9f\x98\x80"},
        {"not &unknown; or &#xZZ; or & alone", "not &unknown; or &#xZZ; or & alone"},
        {"<!-- hidden <p> --> shown", "shown"},
        {"<script>var x = '<p>no</p>';</script>yes<style>p { }</style>", "yes"},
        {"  lines\r\n\tand   tabs&nbsp;&nbsp;here\xc2\xa0", "lines and tabs here"},
        {"<SCRIPT>x</script >after <Style>y</STYLE>", "after"},
        {"2 < 3 and 5 > 4", "2 < 3 and 5 > 4"},
        {"caf\xe9 in Latin-1", "caf\xc3\xa9 in Latin-1"},
        {"caf\xc3\xa9 in UTF-8", "caf\xc3\xa9 in UTF-8"},
        {"<p unclosed", ""},
        {"one two  three\nfour five <i>six</i> seven&amp; eight &lt;nine",
         "one two three four five six seven& eight <nine"},
        {"end with a space ", "end with a space"},
        {"a \xc2\xa0"
         "b c\xc2\xa0 d e <br>f",
         "a b c d e f"},
        {"", ""},
    };
    // With no fallback passed, the lone byte E9 is not valid UTF-8 and still has to come out as C3
    // A9, so this also pins the default argument.
    for (const auto& c : cases) EXPECT_EQ(pageText(c.page), c.text) << c.page;
}

TEST(PageText, HtmlEscapedWritesEveryMarkupCharacterAsAReference) {
    EXPECT_EQ(htmlEscaped("Ohm's <law> & \"R\""), "Ohm&#39;s &lt;law&gt; &amp; &quot;R&quot;");
}

// The cases fix an order: a byte order mark or a declaration decides first, then valid UTF-8, and
// the fallback only after those.
TEST(PageText, ReadInTheEncodingTheRulesGive) {
    const QByteArray sun("\xD0\xA1\xD0\xBE\xD0\xBB\xD0\xBD\xD1\x86\xD0\xB5");  // "Солнце"
    // In windows-1251 the word is D1 EE EB ED F6 E5. D1 needs a continuation byte and EE is not
    // one, so these bytes cannot pass as UTF-8 and the fallback is really used.
    const std::string sun1251 = qeltest::iconvConverted(sun, "UTF-8", "CP1251").toStdString();
    const std::string sunKoi = qeltest::iconvConverted(sun, "UTF-8", "KOI8-R").toStdString();
    const struct {
        const char* name;
        // The UTF-16 page holds zero bytes, so it is built with its length, 10; a plain C string
        // would end at the first zero.
        std::string page;
        Encoding fallback;
        // Owns its bytes, because several rows fill it from the temporary that toStdString()
        // returns.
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
    // Results are compared as UTF-8 whatever the page's encoding: &#150; is byte 96, an en dash in
    // windows-1252, hence E2 80 93.
    for (const auto& c : cases) EXPECT_EQ(pageText(c.page, c.fallback), c.text) << c.name;
}

}  // namespace
