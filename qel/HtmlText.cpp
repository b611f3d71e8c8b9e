/*
 * Reduces an HTML page to its plain text, and escapes plain text for use in HTML. pageText()
 * decodes the bytes and walks the characters once without building a tree: markup is dropped,
 * references are decoded, and runs of white space become single spaces. Broken markup raises no
 * error; it is either kept as text or cuts the text short.
 */
#include "HtmlText.h"

#include <QHash>
#include <QStringDecoder>

namespace {

// One invalid UTF-8 sequence makes the whole page Latin-1, where every byte is a character and
// decoding cannot fail.
QString decoded(std::string_view page)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(page.data(), qsizetype(page.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(page.data(), qsizetype(page.size()));
}

// Tags that separate words: "<td>a</td><td>b</td>" gives "a b", while "<b>a</b>b" gives "ab".
bool isBlockElement(QStringView name)
{
    static const char* const Blocks[] = {"p",  "br", "div", "li", "ul", "ol", "tr", "td", "th", "table", "h1",
                                         "h2", "h3", "h4",  "h5", "h6", "hr", "title", "blockquote", "pre",
                                         "dd", "dt", "dl",  "section", "article", "header", "footer", "body",
                                         "head", "html", "caption", "tbody", "thead", "tfoot", "center"};
    for (const char* block : Blocks)
        if (name.compare(QLatin1String(block), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct NamedReference {
    const char* name;
    char16_t character;
};

const NamedReference NamedReferences[] = {
#include "HtmlEntities.inc"
    {"apos", u'\''},
};

// Built on the first call and shared afterwards. Lookup is case-sensitive.
const QHash<QString, char16_t>& namedReferences()
{
    static const QHash<QString, char16_t> names = [] {
        QHash<QString, char16_t> table;
        for (const NamedReference& reference : NamedReferences)
            table.insert(QString::fromLatin1(reference.name), reference.character);
        return table;
    }();
    return names;
}

// Decodes the reference starting at text[at] ('&'); returns its length, 0 when
// it is not one (the '&' then stands for itself).
int reference(const QString& text, int at, QString& out)
{
    // A semicolon more than 12 characters on is taken to belong to later text, not to this '&'.
    const int end = text.indexOf(';', at + 1);
    if (end < 0 || end - at > 12)
        return 0;
    const QStringView body = QStringView(text).mid(at + 1, end - at - 1);
    if (body.startsWith('#')) {
        // "&#x41;" is read as hexadecimal 41, which is 65 or "A", and returns the length 6.
        bool ok = false;
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const uint code = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogates and values beyond Unicode's last code point are no characters, so the
        // source text stays as written.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
        const char32_t c = char32_t(code);
        out += QString::fromUcs4(&c, 1);
        return end - at + 1;
    }
    const auto found = namedReferences().constFind(body.toString());
    if (found == namedReferences().constEnd())
        return 0;
    out += QChar(*found);
    return end - at + 1;
}

}  // namespace

QString pageText(std::string_view page)
{
    const QString html = decoded(page);
    QString text;
    text.reserve(html.size());
    // True while a further space would be superfluous: at the start and right after a space.
    bool space = true;  // no space at the start
    const auto addSpace = [&] {
        if (!space)
            text += ' ';
        space = true;
    };
    const int n = int(html.size());
    for (int i = 0; i < n;) {
        const QChar c = html[i];
        // A '<' followed by anything else is text, so "a < b" keeps it.
        if (c == '<' && i + 1 < n && (html[i + 1].isLetter() || html[i + 1] == '/' || html[i + 1] == '!' ||
                                      html[i + 1] == '?')) {
            // Searched to its own end mark, because a comment may contain '>'. An unclosed one
            // swallows the rest of the page.
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const int end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            const int end = html.indexOf('>', i + 1);
            if (end < 0)
                break;
            int nameStart = i + 1 + (html[i + 1] == '/' ? 1 : 0);
            int nameEnd = nameStart;
            while (nameEnd < end && (html[nameEnd].isLetterOrNumber()))
                ++nameEnd;
            const QStringView name = QStringView(html).mid(nameStart, nameEnd - nameStart);
            i = end + 1;
            // The character before the name is '/' for a closing tag and '<' for an opening one.
            const bool opening = html[nameStart - 1] != '/';
            if (opening && (name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
                            name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)) {
                // Skips the content but stops at the closing tag, which the next round drops like
                // other tags; not being an opening tag, it does not start the skip again.
                const int close = html.indexOf(QLatin1String("</") + name.toString(), i, Qt::CaseInsensitive);
                i = close < 0 ? n : close;
                addSpace();
                continue;
            }
            if (isBlockElement(name))
                addSpace();
            continue;
        }
        if (c.isSpace()) {
            addSpace();
            ++i;
            continue;
        }
        if (c == '&') {
            QString decodedReference;
            // Length 0 means no reference, and the '&' falls through to be added as text. Decoded
            // white space is collapsed too: "a&#32;&#32;b" gives "a b".
            if (const int length = reference(html, i, decodedReference)) {
                for (const QChar d : decodedReference) {
                    if (d.isSpace()) {
                        addSpace();
                    } else {
                        text += d;
                        space = false;
                    }
                }
                i += length;
                continue;
            }
        }
        text += c;
        space = false;
        ++i;
    }
    // One is enough, since addSpace() does not put two spaces in a row.
    if (text.endsWith(' '))
        text.chop(1);
    return text;
}

QString htmlEscaped(const QString& text)
{
    // toHtmlEscaped() leaves the apostrophe alone. It is replaced afterwards, as the '&' of
    // "&#39;" would otherwise be escaped itself.
    QString escaped = text.toHtmlEscaped();
    return escaped.replace('\'', QLatin1String("&#39;"));
}
