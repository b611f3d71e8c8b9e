/*
 * Turns a page's bytes into text with LF line ends, and back again. readPageSource() settles the
 * encoding, the byte order mark and the line break; the same three values go into pageBytes() with
 * the text to write it out. Reading ends by writing the text back and comparing, so the two
 * directions have to change together. missingCharacters() tells beforehand what a code page would
 * lose, and declaringUtf8() changes the text alone, leaving its encoding to the caller.
 */
#include "viewer/editing/PageSource.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>

#include <string>

namespace qel::viewer {

namespace {

bool isUtf16(Encoding encoding) {
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
}

// Empty for the code pages, which have no mark.
QByteArray byteOrderMarkOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8:
            return QByteArray("\xEF\xBB\xBF");
        case Encoding::Utf16LE:
            return QByteArray("\xFF\xFE");
        case Encoding::Utf16BE:
            return QByteArray("\xFE\xFF");
        default:
            return QByteArray();
    }
}

}  // namespace

PageSource readPageSource(const QByteArray& page, Encoding fallback) {
    const std::string_view bytes(page.constData(), size_t(page.size()));
    PageSource source;
    source.encoding = pageEncoding(bytes, fallback);
    const QByteArray mark = byteOrderMarkOf(source.encoding);
    // Every array starts with an empty one, so without the first test a code page would seem to
    // have a mark.
    source.byteOrderMark = !mark.isEmpty() && page.startsWith(mark);
    std::string scratch;
    std::string_view text = bytes;
    // Only the UTF-16 mark is cut off here; QString::fromUtf8() drops a UTF-8 one itself.
    if (isUtf16(source.encoding) && source.byteOrderMark) text.remove_prefix(2);
    const std::string_view utf8 = asUtf8(text, source.encoding, scratch);
    source.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // A page written on Windows keeps its CR LF; the editor's lines end in LF.
    if (source.text.contains(QStringLiteral("\r\n"))) {
        source.lineBreak = QStringLiteral("\r\n");
        source.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // Also false when line breaks are mixed: "a\r\nb\n" would be written back as "a\r\nb\r\n".
    source.exact = pageBytes(source.text, source.encoding, source.byteOrderMark, source.lineBreak) == page;
    return source;
}

QByteArray pageBytes(const QString& written, Encoding encoding, bool byteOrderMark, const QString& lineBreak) {
    QByteArray out = byteOrderMark ? byteOrderMarkOf(encoding) : QByteArray();
    QString text = written;
    // Done before encoding, so that the CR too becomes a two-byte unit in UTF-16: "A\n" with CR LF
    // and the mark gives FF FE 41 00 0D 00 0A 00 in UTF-16LE.
    if (lineBreak != QStringLiteral("\n")) text.replace(QStringLiteral("\n"), lineBreak);
    if (isUtf16(encoding)) {
        QStringEncoder encoder(encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return out + QByteArray(encoder.encode(text));
    }
    const QByteArray utf8 = text.toUtf8();
    if (encoding == Encoding::Utf8) return out + utf8;
    const std::string coded = fromUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), encoding);
    return out + QByteArray(coded.data(), qsizetype(coded.size()));
}

QString missingCharacters(const QString& text, Encoding encoding) {
    if (encoding == Encoding::Utf8 || isUtf16(encoding)) return QString();
    QSet<char32_t> known;
    for (int byte = 0x80; byte < 0x100; ++byte)
        known.insert(codePageCharacter(encoding, static_cast<unsigned char>(byte)));
    QString missing;
    QSet<char32_t> seen;
    // Taken by code point, so that a character held as a surrogate pair is looked up and reported
    // whole.
    for (const char32_t code : text.toUcs4()) {
        if (code < 0x80 || known.contains(code) || seen.contains(code)) continue;
        seen.insert(code);
        missing += QString::fromUcs4(&code, 1);
    }
    return missing;
}

QString declaringUtf8(const QString& text) {
    // The label of a <meta charset=...> or of a content="...; charset=..." in
    // the part of the page where browsers look for it.
    static const QRegularExpression label(QStringLiteral(R"(<meta\b[^>]*?charset\s*=\s*["']?([A-Za-z0-9_.:-]+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = label.match(text.left(1024));
    if (match.hasMatch()) {
        QString changed = text;
        changed.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("utf-8"));
        // The label found may not be the one declaredEncoding() goes by, so the change counts only
        // if the page now reads as UTF-8; otherwise the untouched text gets a new declaration
        // below.
        const QByteArray head = changed.left(1024).toUtf8();
        if (declaredEncoding(std::string_view(head.constData(), size_t(head.size()))) == Encoding::Utf8) return changed;
    }
    static const QRegularExpression headTag(QStringLiteral(R"(<head\b[^>]*>)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch head = headTag.match(text.left(1024));
    const qsizetype at = head.hasMatch() ? head.capturedEnd() : 0;
    return text.left(at) + QStringLiteral("<meta charset=\"utf-8\">") + text.mid(at);
}

}  // namespace qel::viewer
