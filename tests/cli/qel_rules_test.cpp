// The text rules of qel: a page's searchable text, HTML escaping, and which
// row Ids give a key.

#include "cli/HtmlText.h"
#include "taskpages/RowKeyId.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tags must go before entities are decoded, or "&lt;tag&gt;" would turn into a tag and vanish. A
// paragraph or line break parts words with a space, while inline tags do not: "<b>bo</b>ld" stays
// one word. A "<" followed by a space is text, but a tag that is never closed swallows the rest.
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
    // No fallback is passed, so the default applies: the lone byte E9 is not valid UTF-8 and comes
    // out as C3 A9, while the page that already holds C3 A9 is kept as it is.
    for (const auto& c : cases) EXPECT_EQ(pageText(c.page), c.text) << c.page;
}

TEST(PageText, HtmlEscapedWritesEveryMarkupCharacterAsAReference) {
    // The "&" of a reference just written must not be escaped again: "<" has to give "&lt;", not
    // "&amp;lt;".
    EXPECT_EQ(htmlEscaped("Ohm's <law> & \"R\""), "Ohm&#39;s &lt;law&gt; &amp; &quot;R&quot;");
}

TEST(RowKeyId, OnlyWholeNumbersInThe32BitRangeGiveAKey) {
    const struct {
        QVariant id;
        std::optional<int32_t> key;
        const char* reason;
    } cases[] = {
        {QVariant(qlonglong(7)), 7, ""},
        {QVariant(qlonglong(-5)), -5, ""},
        {QVariant(0), 0, ""},
        {QVariant(qlonglong(2147483647)), 2147483647, ""},
        {QVariant(qlonglong(-2147483648LL)), -2147483647 - 1, ""},
        {QVariant(3.0), 3, ""},
        {QVariant(), std::nullopt, "its Id is NULL"},
        {QVariant(2.5), std::nullopt, "its Id 2.5 is not a whole number"},
        {QVariant(-0.5), std::nullopt, "not a whole number"},
        {QVariant(qlonglong(2147483648LL)), std::nullopt, "its Id 2147483648 is outside the 32-bit range"},
        {QVariant(1e12), std::nullopt, "outside the 32-bit range"},
        {QVariant(QStringLiteral("12")), std::nullopt, "its Id is text (\"12\"), not a number"},
        {QVariant(QByteArray("\x01")), std::nullopt, "blob"},
    };
    for (const auto& c : cases) {
        const RowKeyId key = rowKeyId(c.id);
        EXPECT_EQ(key.id, c.key) << c.id.toString().toStdString();
        EXPECT_TRUE(key.reason.contains(QString::fromUtf8(c.reason))) << key.reason.toStdString();
        EXPECT_EQ(key.reason.isEmpty(), c.key.has_value());
    }
}

}  // namespace
