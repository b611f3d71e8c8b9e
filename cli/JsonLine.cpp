#include "cli/JsonLine.h"

#include <QJsonDocument>

#include <cstdio>

namespace qel {

std::string jsonLine(const QJsonObject& object) {
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::string line;
    line.reserve(size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080..U+009F in UTF-8: C2 80..C2 9F.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            line += escaped;
            ++i;
            continue;
        }
        line += char(byte);
    }
    return line + '\n';
}

}  // namespace qel
