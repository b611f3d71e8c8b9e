/*
 * Converts between page bytes, text and small pieces of HTML through free functions that keep no
 * state between calls, apart from constant tables built once.
 */
#include "formats/PageText.h"

#include "encodings/PageEncoding.h"

#include <QRegularExpression>

#include <algorithm>
#include <string>

namespace qel::formats {

QString pageText(const QByteArray& page) {
    std::string scratch;
    // The view may point into the page or into scratch, so both have to live until fromUtf8 has
    // copied it.
    const std::string_view text =
        pageAsUtf8(std::string_view(page.constData(), size_t(page.size())), Encoding::Windows1252, scratch);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QByteArray pageBytes(const QString& html) {
    return html.toUtf8();
}

QString xmlSafe(QString text) {
    const auto unfit = [](QChar c) {
        const ushort u = c.unicode();
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // accepts.
        return (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF;
    };
    // Looked for first: removing would copy every page, and almost none has one.
    if (std::any_of(text.cbegin(), text.cend(), unfit)) text.removeIf(unfit);
    return text;
}

QString plainAsHtml(const QString& text) {
    // Escaping comes first; the other way round the <br> tags would be escaped too.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString imageUri(const QString& name, const QByteArray& bytes) {
    static const struct {
        const char* suffix;
        const char* type;
    } types[] = {{"png", "image/png"},     {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
                 {"svg", "image/svg+xml"}, {"webp", "image/webp"}, {"bmp", "image/bmp"}};
    // "Photo.JPG" gives "jpg". A name without a dot gives the whole name, which then matches only
    // if it is itself a suffix such as "png".
    const QString suffix = name.section(QLatin1Char('.'), -1).toLower();
    for (const auto& type : types)
        if (suffix == QLatin1String(type.suffix))
            return QStringLiteral("data:%1;base64,%2")
                .arg(QLatin1String(type.type), QString::fromLatin1(bytes.toBase64()));
    return {};
}

QString captionFromText(const QString& html) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = QString(html).remove(tags).simplified();
    // 57 characters and three dots make 60, so a cut caption is never longer than the longest
    // uncut one.
    if (text.size() > 60) text = text.left(57) + QStringLiteral("...");
    return text;
}

}  // namespace qel::formats
