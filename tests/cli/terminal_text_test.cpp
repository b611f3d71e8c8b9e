// The terminal's encoding, from its locale.

#include "cli/TerminalText.h"
#include "encodings/PageEncoding.h"

#include <gtest/gtest.h>

using namespace qel;

namespace {

TEST(TerminalText, EncodingNamedByTheLocale) {
    // ISO-8859-1 is expected as its near-superset Windows-1252; ASCII, here ANSI_X3.4-1968, and
    // EUC-JP, which has no Encoding of its own in this table, both as Utf8.
    const struct {
        const char* codeset;
        Encoding encoding;
    } cases[] = {
        {"UTF-8", Encoding::Utf8},         {"ANSI_X3.4-1968", Encoding::Utf8},    {"KOI8-R", Encoding::Koi8R},
        {"CP1251", Encoding::Windows1251}, {"ISO-8859-1", Encoding::Windows1252}, {"EUC-JP", Encoding::Utf8},
    };
    // EXPECT rather than ASSERT, so one wrong codeset is named and the rest still run.
    for (const auto& c : cases) EXPECT_EQ(terminalEncodingFor(c.codeset), c.encoding) << c.codeset;
}

}  // namespace
