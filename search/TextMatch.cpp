#include "search/TextMatch.h"

#include <algorithm>

namespace qel {

namespace {

constexpr int ContextLength = 30;
constexpr int LongestMatchShown = 200;

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string lowered(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

// Moves back or on by up to `count` characters of UTF-8 text.
size_t charactersBack(const std::string& text, size_t at, int count) {
    while (at > 0 && count > 0) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) --count;
    }
    return at;
}

size_t charactersOn(const std::string& text, size_t at, int count) {
    while (at < text.size() && count > 0) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        --count;
    }
    return at;
}

// Whether the one character in text[from, to) is a letter, a digit or '_'.
bool isWordCharacter(const std::string& text, size_t from, size_t to) {
    if (from >= to) return false;
    const QString character = QString::fromUtf8(text.data() + from, qsizetype(to - from));
    if (character.isEmpty()) return false;
    const char32_t code = character.toUcs4().value(0);
    return code == U'_' || QChar::isLetterOrNumber(code);
}

}  // namespace

bool isWholeWord(const std::string& text, size_t start, size_t length) {
    const size_t end = start + length;
    return !isWordCharacter(text, charactersBack(text, start, 1), start) &&
           !isWordCharacter(text, end, charactersOn(text, end, 1));
}

// Plain texts are searched in the bytes (ignoring ASCII case when asked); a
// regular expression, or a text with non-ASCII letters whose case is to be
// ignored, goes through Qt's Unicode text.
TextMatcher::TextMatcher(const QString& pattern, bool regex, bool ignoreCase)
    : FPattern(pattern), FBytes(pattern.toStdString()), FIgnoreCase(ignoreCase), FRegex(regex) {
    const bool ascii = std::all_of(FBytes.begin(), FBytes.end(), [](char c) { return (c & 0x80) == 0; });
    FUnicode = FRegex || (FIgnoreCase && !ascii);
    if (FIgnoreCase) FBytes = lowered(FBytes);
    if (FRegex) {
        FExpression.setPattern(FPattern);
        FExpression.setPatternOptions(FIgnoreCase ? QRegularExpression::CaseInsensitiveOption
                                                  : QRegularExpression::NoPatternOption);
    }
}

QString TextMatcher::problem() const {
    if (FRegex && !FExpression.isValid())
        return QStringLiteral("invalid regular expression: %1 (at offset %2)")
            .arg(FExpression.errorString())
            .arg(FExpression.patternErrorOffset());
    if (!FRegex && FPattern.isEmpty()) return QStringLiteral("the pattern is empty");
    return {};
}

bool TextMatcher::forEachMatch(const std::string& text, const std::function<void(size_t, size_t)>& found) {
    if (FUnicode) return forEachUnicodeMatch(text, found);
    const std::string* haystack = &text;
    if (FIgnoreCase) {
        FLowered = text;
        for (char& c : FLowered) c = asciiLower(c);
        haystack = &FLowered;
    }
    for (size_t at = haystack->find(FBytes); at != std::string::npos; at = haystack->find(FBytes, at + FBytes.size()))
        found(at, FBytes.size());
    return true;
}

bool TextMatcher::forEachUnicodeMatch(const std::string& text, const std::function<void(size_t, size_t)>& found) {
    const QString unicode = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Positions back in UTF-8 bytes, counted on from the previous match.
    qsizetype units = 0;
    size_t bytes = 0;
    const auto bytesAt = [&](qsizetype position) {
        bytes += size_t(QStringView(unicode).mid(units, position - units).toUtf8().size());
        units = position;
        return bytes;
    };
    const auto report = [&](qsizetype start, qsizetype length) {
        const size_t begin = bytesAt(start);
        const size_t end = bytesAt(start + length);
        found(begin, end - begin);
    };
    if (!FRegex) {
        for (qsizetype at = unicode.indexOf(FPattern, 0, Qt::CaseInsensitive); at >= 0;
             at = unicode.indexOf(FPattern, at + FPattern.size(), Qt::CaseInsensitive))
            report(at, FPattern.size());
        return true;
    }
    auto matches = FExpression.globalMatch(unicode);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        report(match.capturedStart(), match.capturedLength());
    }
    // Qt reports an engine error (PCRE2's match or JIT stack limit) as no
    // further match, leaving the iterator invalid; an end of the text leaves
    // it valid.
    return matches.isValid();
}

SnippetParts snippetParts(const std::string& text, size_t start, size_t length) {
    const size_t from = charactersBack(text, start, ContextLength);
    const size_t matchEnd = start + length;
    const size_t shownEnd = std::min(matchEnd, charactersOn(text, start, LongestMatchShown));
    const size_t to = charactersOn(text, matchEnd, ContextLength);
    SnippetParts parts;
    if (from > 0) parts.before = "...";
    parts.before.append(text, from, start - from);
    parts.match.assign(text, start, shownEnd - start);
    if (shownEnd < matchEnd) parts.match += "...";
    parts.after.assign(text, matchEnd, to - matchEnd);
    if (to < text.size()) parts.after += "...";
    return parts;
}

std::string snippet(const std::string& text, size_t start, size_t length) {
    const SnippetParts parts = snippetParts(text, start, length);
    return parts.before + parts.match + parts.after;
}

}  // namespace qel
