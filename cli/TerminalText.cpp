/*
 * Converts text between the locale's encoding and UTF-8, with one encoding chosen on first use and
 * kept for the whole run.
 */
#include "cli/TerminalText.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>

Encoding terminalEncodingFor(std::string_view codeset) {
    const std::optional<Encoding> named = encodingForLabel(codeset);
    // Unknown labels, and encodings that isFallbackEncoding turns down, end as UTF-8.
    if (!named || !isFallbackEncoding(*named) || codeset == "ANSI_X3.4-1968") return Encoding::Utf8;
    return *named;
}

Encoding terminalEncoding() {
    static const Encoding encoding = [] {
        // nl_langinfo answers for the current locale, so the user's is set first.
        std::setlocale(LC_CTYPE, "");
        return terminalEncodingFor(nl_langinfo(CODESET));
    }();
    return encoding;
}

QString fromTerminal(const std::string& word) {
    std::string scratch;
    const std::string_view text = asUtf8(word, terminalEncoding(), scratch);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void printFoundLines(std::string_view lines) {
    if (terminalEncoding() == Encoding::Utf8) {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        return;
    }
    const std::string converted = fromUtf8(lines, terminalEncoding());
    std::fwrite(converted.data(), 1, converted.size(), stdout);
}
