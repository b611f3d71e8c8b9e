/*
 * Settles which encoding the terminal uses and carries text across that border. Typed words become
 * UTF-8 and then a QString, and found lines go from UTF-8 to the terminal's encoding. Both
 * directions ask terminalEncoding, so they agree for the whole run. Escaping is a separate step
 * that works on UTF-8, before any conversion.
 */
#include "cli/TerminalText.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>

namespace qel {

Encoding terminalEncodingFor(std::string_view codeset) {
    const std::optional<Encoding> named = encodingForLabel(codeset);
    if (!named || !isFallbackEncoding(*named) || codeset == "ANSI_X3.4-1968") return Encoding::Utf8;
    return *named;
}

Encoding terminalEncoding() {
    // Worked out once, on the first call. setlocale has to come first: a program starts in the C
    // locale, and nl_langinfo answers for the current one.
    static const Encoding encoding = [] {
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

std::string terminalSafe(std::string_view utf8) {
    std::string safe;
    safe.reserve(utf8.size());
    char escape[8];
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            safe += escape;
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {  // U+0080..U+009F
            std::snprintf(escape, sizeof escape, "\\u%04x", next);
            safe += escape;
            ++i;
        } else {
            safe += char(byte);
        }
    }
    return safe;
}

std::string terminalSafe(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return terminalSafe(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void printFoundLines(std::string_view lines) {
    if (terminalEncoding() == Encoding::Utf8) {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        return;
    }
    const std::string converted = fromUtf8(lines, terminalEncoding());
    std::fwrite(converted.data(), 1, converted.size(), stdout);
}

}  // namespace qel
