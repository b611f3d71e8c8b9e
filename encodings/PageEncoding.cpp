/*
 * Finds which encoding a page's bytes are in and converts between that encoding and UTF-8. For a
 * page, pageAsUtf8 asks pageEncoding, which takes the answer of declaredEncoding first, then the
 * UTF-8 check, then the caller's fallback; asUtf8 does the conversion. The declaration search
 * walks the page's head with one position that metaDeclaration and Attributes advance by
 * reference, so it resumes just after the tag they read. No changing state is kept here: converted
 * bytes go into the caller's scratch string, and a returned view lasts only as long as the bytes
 * or scratch it points into.
 */
#include "encodings/PageEncoding.h"

#include "rtl/Utf8.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace qel {

namespace {

#include "encodings/CodePages.inc"

// Labels must be written in lower case: encodingForLabel lowers only the text it is given before
// comparing.
struct Label {
    const char* label;
    Encoding encoding;
};

// The labels browsers accept for these encodings.
constexpr Label Labels[] = {
    {"unicode-1-1-utf-8", Encoding::Utf8},
    {"unicode11utf8", Encoding::Utf8},
    {"unicode20utf8", Encoding::Utf8},
    {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8},
    {"x-unicode20utf8", Encoding::Utf8},
    {"ansi_x3.4-1968", Encoding::Windows1252},
    {"ascii", Encoding::Windows1252},
    {"cp1252", Encoding::Windows1252},
    {"cp819", Encoding::Windows1252},
    {"csisolatin1", Encoding::Windows1252},
    {"ibm819", Encoding::Windows1252},
    {"iso-8859-1", Encoding::Windows1252},
    {"iso-ir-100", Encoding::Windows1252},
    {"iso8859-1", Encoding::Windows1252},
    {"iso88591", Encoding::Windows1252},
    {"iso_8859-1", Encoding::Windows1252},
    {"iso_8859-1:1987", Encoding::Windows1252},
    {"l1", Encoding::Windows1252},
    {"latin1", Encoding::Windows1252},
    {"us-ascii", Encoding::Windows1252},
    {"windows-1252", Encoding::Windows1252},
    {"x-cp1252", Encoding::Windows1252},
    {"cp1251", Encoding::Windows1251},
    {"windows-1251", Encoding::Windows1251},
    {"x-cp1251", Encoding::Windows1251},
    {"cskoi8r", Encoding::Koi8R},
    {"koi", Encoding::Koi8R},
    {"koi8", Encoding::Koi8R},
    {"koi8-r", Encoding::Koi8R},
    {"koi8_r", Encoding::Koi8R},
    {"csunicode", Encoding::Utf16LE},
    {"iso-10646-ucs-2", Encoding::Utf16LE},
    {"ucs-2", Encoding::Utf16LE},
    {"unicode", Encoding::Utf16LE},
    {"unicodefeff", Encoding::Utf16LE},
    {"utf-16", Encoding::Utf16LE},
    {"utf-16le", Encoding::Utf16LE},
    {"unicodefffe", Encoding::Utf16BE},
    {"utf-16be", Encoding::Utf16BE},
};

constexpr Encoding FallbackEncodings[] = {Encoding::Windows1252, Encoding::Windows1251, Encoding::Koi8R,
                                          Encoding::Utf8};

// Browsers look for a declaration this far into a page.
constexpr size_t DeclarationWindow = 1024;

// Independent of the locale; bytes from 0x80 up pass unchanged, whether char is signed or not.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Unlike std::isspace, leaves out the vertical tab and ignores the locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAsciiLetter(char c) {
    return (asciiLower(c) >= 'a' && asciiLower(c) <= 'z');
}

// `start` must be in lower case, since only `text` is lowered, and `at` must not exceed the text's
// size, or the unsigned subtraction wraps round.
bool startsWithIgnoringCase(std::string_view text, size_t at, std::string_view start) {
    if (text.size() - at < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (asciiLower(text[at + i]) != start[i]) return false;
    return true;
}

// The 128 characters of bytes 0x80 to 0xFF, indexed by byte - 0x80. Null for UTF-8 and UTF-16,
// which have no such table; fromUtf8 and codePageCharacter test for that.
const char16_t* upperHalf(Encoding encoding) {
    switch (encoding) {
        case Encoding::Windows1252:
            return Windows1252High;
        case Encoding::Windows1251:
            return Windows1251High;
        case Encoding::Koi8R:
            return Koi8RHigh;
        default:
            return nullptr;
    }
}

// A tag's attributes, read as browsers read them while looking for a
// declaration. `at` is just past the tag's name; on return just past its '>'
// (or at the end).
class Attributes {
public:
    Attributes(std::string_view text, size_t& at) : FText(text), FAt(at) {}

    // The next attribute, its name and value in lower case (when asked for);
    // false at the tag's end.
    bool next(std::string* name = nullptr, std::string* value = nullptr) {
        std::string ignored;
        if (!name) name = &ignored;
        name->clear();
        if (value) value->clear();
        const auto keep = [value](char c) {
            if (value) *value += asciiLower(c);
        };
        while (FAt < FText.size() && (isSpace(FText[FAt]) || FText[FAt] == '/')) ++FAt;
        if (FAt >= FText.size()) return false;
        // Only this exit sets FClosed, which lets metaDeclaration tell a finished tag from one cut
        // off by the end of the window.
        if (FText[FAt] == '>') {
            ++FAt;
            FClosed = true;
            return false;
        }
        // The name is kept short: only its first letters matter.
        while (FAt < FText.size() && !isSpace(FText[FAt]) && FText[FAt] != '=' && FText[FAt] != '>' &&
               (FText[FAt] != '/' || name->empty())) {
            // Sixteen letters are enough: the longest name compared, "http-equiv", has ten, so a
            // name cut here cannot be mistaken for it. The position still moves past the whole
            // name.
            if (name->size() < 16) *name += asciiLower(FText[FAt]);
            ++FAt;
        }
        while (FAt < FText.size() && isSpace(FText[FAt])) ++FAt;
        // An attribute without a value is still reported, with an empty value. Every true result
        // has moved the position on, so loops over next() come to an end.
        if (FAt >= FText.size() || FText[FAt] != '=') return true;
        ++FAt;
        while (FAt < FText.size() && isSpace(FText[FAt])) ++FAt;
        if (FAt >= FText.size()) return true;
        const char quote = FText[FAt];
        if (quote == '"' || quote == '\'') {
            ++FAt;
            while (FAt < FText.size() && FText[FAt] != quote) keep(FText[FAt++]);
            // Steps over the closing quote. When there is none, the value has run to the end of
            // the text and the next call returns false with the tag unclosed.
            if (FAt < FText.size()) ++FAt;
        } else {
            while (FAt < FText.size() && !isSpace(FText[FAt]) && FText[FAt] != '>') keep(FText[FAt++]);
        }
        return true;
    }

    // Whether the tag ended with its '>' (else the text ended first).
    bool closed() const { return FClosed; }

private:
    std::string_view FText;
    // The caller's own position, not a copy: declaredEncoding goes on from where this leaves it.
    size_t& FAt;
    bool FClosed = false;
};

// The charset named in a Content-Type value: "text/html; charset=koi8-r".
std::string charsetOfContentType(const std::string& content) {
    // Expects lower-case content, which Attributes delivers. A "charset" with no '=' after it is
    // passed over and the search goes on. In "text/html; charset=koi8-r" the word is found at 11,
    // the '=' at 18, and characters 19 to 24 are returned.
    for (size_t at = content.find("charset"); at != std::string::npos; at = content.find("charset", at + 1)) {
        size_t i = at + 7;
        while (i < content.size() && isSpace(content[i])) ++i;
        if (i >= content.size() || content[i] != '=') continue;
        ++i;
        while (i < content.size() && isSpace(content[i])) ++i;
        if (i >= content.size()) return {};
        if (content[i] == '"' || content[i] == '\'') {
            const size_t end = content.find(content[i], i + 1);
            // A quote that is never closed gives an empty result, which the caller takes as no
            // charset.
            return end == std::string::npos ? std::string() : content.substr(i + 1, end - i - 1);
        }
        size_t end = i;
        while (end < content.size() && !isSpace(content[end]) && content[end] != ';') ++end;
        return content.substr(i, end - i);
    }
    return {};
}

// What a <meta> tag declares, if it declares a known encoding.
std::optional<Encoding> metaDeclaration(std::string_view head, size_t& at) {
    std::string name, value, charset;
    bool pragma = false;
    bool needsPragma = false;
    bool fromCharset = false;
    Attributes attributes(head, at);
    while (attributes.next(&name, &value)) {
        // The attributes may come in either order, so this is only noted here and weighed after
        // the whole tag is read.
        if (name == "http-equiv" && value == "content-type") {
            pragma = true;
        } else if (name == "content" && charset.empty()) {
            // A charset found in `content` counts only if the same tag also has
            // http-equiv="content-type".
            charset = charsetOfContentType(value);
            needsPragma = !charset.empty();
        } else if (name == "charset" && !fromCharset) {
            // The charset attribute replaces whatever `content` gave and lifts its condition; of
            // several charset attributes the first is kept.
            charset = value;
            fromCharset = true;
            needsPragma = false;
        }
    }
    if (!attributes.closed() || charset.empty() || (needsPragma && !pragma)) return std::nullopt;
    const std::optional<Encoding> encoding = encodingForLabel(charset);
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) return Encoding::Utf8;
    return encoding;
}

// Copies stretches of ASCII whole and converts only the bytes above them. For 61 62 E9 63 the loop
// stops at index 2, appends the two bytes before it, then high[0x69], and sets run to 3; the last
// append adds the 63.
void appendSingleByte(std::string_view bytes, const char16_t* high, std::string& out) {
    // A starting size, not a limit: a table character may take three bytes in UTF-8, and the
    // string then grows.
    out.reserve(out.size() + bytes.size() * 2);
    size_t run = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) continue;
        out.append(bytes.data() + run, i - run);
        appendUtf8(out, high[byte - 0x80]);
        run = i + 1;
    }
    out.append(bytes.data() + run, bytes.size() - run);
}

bool isValidUtf8(std::string_view bytes) {
    return QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
}

}  // namespace

std::optional<Encoding> encodingForLabel(std::string_view label) {
    while (!label.empty() && isSpace(label.front())) label.remove_prefix(1);
    while (!label.empty() && isSpace(label.back())) label.remove_suffix(1);
    std::string lower(label);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    for (const Label& known : Labels)
        if (lower == known.label) return known.encoding;
    return std::nullopt;
}

// Each name is also in Labels, so encodingForLabel turns it back into the same encoding.
const char* encodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8:
            return "utf-8";
        case Encoding::Windows1252:
            return "windows-1252";
        case Encoding::Windows1251:
            return "windows-1251";
        case Encoding::Koi8R:
            return "koi8-r";
        case Encoding::Utf16LE:
            return "utf-16le";
        case Encoding::Utf16BE:
            return "utf-16be";
    }
    return "";
}

bool isFallbackEncoding(Encoding encoding) {
    return std::find(std::begin(FallbackEncodings), std::end(FallbackEncodings), encoding) !=
           std::end(FallbackEncodings);
}

// Follows the order of FallbackEncodings: "windows-1252, windows-1251, koi8-r, utf-8".
std::string fallbackEncodingNames() {
    std::string names;
    for (const Encoding encoding : FallbackEncodings)
        names += std::string(names.empty() ? "" : ", ") + encodingName(encoding);
    return names;
}

std::optional<Encoding> declaredEncoding(std::string_view page) {
    // The marks come first because they settle the matter without reading tags. On a page shorter
    // than a mark, substr returns what there is and the comparison fails.
    if (page.substr(0, 3) == "\xEF\xBB\xBF") return Encoding::Utf8;
    if (page.substr(0, 2) == "\xFE\xFF") return Encoding::Utf16BE;
    if (page.substr(0, 2) == "\xFF\xFE") return Encoding::Utf16LE;
    const std::string_view head = page.substr(0, DeclarationWindow);
    size_t at = 0;
    while ((at = head.find('<', at)) != std::string_view::npos) {
        if (head.compare(at, 4, "<!--") == 0) {
            const size_t end = head.find("-->", at + 4);
            // A comment still open at the end of the window hides everything after it, so the
            // search is over.
            if (end == std::string_view::npos) break;
            at = end + 3;
        } else if (startsWithIgnoringCase(head, at, "<meta") && at + 5 < head.size() &&
                   (isSpace(head[at + 5]) || head[at + 5] == '/')) {
            // Past "<meta", where Attributes expects to start. The check above for a space or '/'
            // keeps a longer name such as "<metadata" out of this branch.
            at += 5;
            // A tag that declares nothing usable does not end the search; `at` is already past it
            // and later tags are tried.
            if (const std::optional<Encoding> declared = metaDeclaration(head, at)) return declared;
        } else if (at + 1 < head.size() &&
                   (isAsciiLetter(head[at + 1]) ||
                    (head[at + 1] == '/' && at + 2 < head.size() && isAsciiLetter(head[at + 2])))) {
            // Another tag: its attributes are skipped as a whole, so that a
            // "<meta" inside a value does not count.
            ++at;
            while (at < head.size() && !isSpace(head[at]) && head[at] != '>') ++at;
            Attributes attributes(head, at);
            while (attributes.next()) {
            }
        } else if (head.compare(at, 2, "<!") == 0 || head.compare(at, 2, "</") == 0 || head.compare(at, 2, "<?") == 0) {
            const size_t end = head.find('>', at + 2);
            if (end == std::string_view::npos) break;
            at = end + 1;
        } else {
            // A lone '<', as in "a < b", must be stepped over, or find would return it again for
            // ever.
            ++at;
        }
    }
    return std::nullopt;
}

// A declaration is taken at its word, even when the bytes do not fit it; asUtf8 then replaces what
// is invalid. A page of plain ASCII that declares nothing passes the UTF-8 check, so the fallback
// plays no part.
Encoding pageEncoding(std::string_view page, Encoding fallback) {
    if (const std::optional<Encoding> declared = declaredEncoding(page)) return *declared;
    return isValidUtf8(page) ? Encoding::Utf8 : fallback;
}

// `bytes` must not be a view of `scratch`, which the single-byte path clears before reading them.
std::string_view asUtf8(std::string_view bytes, Encoding encoding, std::string& scratch) {
    switch (encoding) {
        case Encoding::Utf8: {
            if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
            if (isValidUtf8(bytes)) return bytes;
            // The trip through QString puts U+FFFD in place of the invalid sequences, so the
            // result is valid UTF-8.
            const QByteArray replaced = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8();
            scratch.assign(replaced.constData(), size_t(replaced.size()));
            return scratch;
        }
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            // Stateless because the bytes are the whole text: an incomplete unit at the end counts
            // as an error and is not held back for another call.
            QStringDecoder decoder(
                encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                QStringConverter::Flag::Stateless);
            const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
            const QByteArray utf8 = text.toUtf8();
            scratch.assign(utf8.constData(), size_t(utf8.size()));
            return scratch;
        }
        default:
            break;
    }
    // Only the three single-byte encodings get this far, so upperHalf gives a table and not null.
    scratch.clear();
    appendSingleByte(bytes, upperHalf(encoding), scratch);
    return scratch;
}

std::string_view pageAsUtf8(std::string_view page, Encoding fallback, std::string& scratch) {
    return asUtf8(page, pageEncoding(page, fallback), scratch);
}

// Bytes already valid as UTF-8 are returned without copying, whatever the fallback is.
std::string_view textAsUtf8(std::string_view bytes, Encoding fallback, std::string& scratch) {
    return isValidUtf8(bytes) ? bytes : asUtf8(bytes, fallback, scratch);
}

std::string fromUtf8(std::string_view text, Encoding encoding) {
    const char16_t* high = upperHalf(encoding);
    if (!high) return std::string(text);
    // Whole code points, not UTF-16 units, so that a character beyond U+FFFF becomes one '?' and
    // not two.
    const QList<uint> characters = QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4();
    std::string out;
    out.reserve(size_t(characters.size()));
    for (const uint code : characters) {
        if (code < 0x80) {
            out += char(code);
            continue;
        }
        const char16_t* found = std::find(high, high + 128, code);
        // The reverse of the table lookup: a character found at index 0x69 is written as byte
        // 0xE9.
        out += found == high + 128 ? '?' : char(0x80 + (found - high));
    }
    return out;
}

// ASCII bytes stand for themselves; so does any byte when the encoding has no table.
char32_t codePageCharacter(Encoding encoding, unsigned char byte) {
    const char16_t* high = upperHalf(encoding);
    return byte < 0x80 || !high ? char32_t(byte) : char32_t(high[byte - 0x80]);
}

}  // namespace qel
