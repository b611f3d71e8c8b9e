/*
 * Colours HTML source one line at a time with a small state machine. highlightBlock starts in the
 * state the line before ended in, walks the line with the index i and stores its own end state for
 * the next line. Text leads into a comment or a tag, a tag into a quoted value and back, and the
 * end of either into text again. A step moves i on or changes the state, so the loop comes to an
 * end.
 */
#include "viewer/editing/HtmlHighlighter.h"

namespace qel::viewer {

namespace {

// Where a line ends: in text, inside a comment, or inside a tag (and there in
// a quoted value).
enum State { InText = 0, InComment = 1, InTag = 2, InDoubleQuoted = 3, InSingleQuoted = 4 };

// Serves tag names, attribute names and bare values alike; with ':' a prefixed name such as
// xlink:href is coloured in one piece.
bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == '-' || c == '_' || c == ':' || c == '.';
}

}  // namespace

HtmlHighlighter::HtmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    FTag.setForeground(QColor(0x80, 0x00, 0x80));
    FTag.setFontWeight(QFont::Bold);
    FAttribute.setForeground(QColor(0xA0, 0x50, 0x00));
    FValue.setForeground(QColor(0x00, 0x00, 0xC0));
    FComment.setForeground(QColor(0x70, 0x70, 0x70));
    FComment.setFontItalic(true);
    FEntity.setForeground(QColor(0x00, 0x80, 0x00));
}

void HtmlHighlighter::highlightBlock(const QString& text) {
    // Qt gives -1 where there is no line before or it has no state yet; such a line starts in
    // text.
    int state = previousBlockState() < 0 ? InText : previousBlockState();
    const qsizetype length = text.size();
    qsizetype i = 0;
    // The next '<' and '&' at or after i, looked for again only once passed:
    // a line of many '&' or lone '<' costs one pass, not one per character.
    qsizetype nextOpen = -2;
    qsizetype nextAmp = -2;
    const auto next = [&](QChar c, qsizetype& cached) {
        // -2 means not looked for yet, -1 none left in the line. A cached place at or after i is
        // still the next one.
        if (cached != -1 && cached < i) cached = text.indexOf(c, i);
        return cached;
    };
    while (i < length) {
        switch (state) {
            case InComment: {
                const qsizetype end = text.indexOf(QStringLiteral("-->"), i);
                const qsizetype stop = end < 0 ? length : end + 3;
                setFormat(int(i), int(stop - i), FComment);
                i = stop;
                if (end >= 0) state = InText;
                break;
            }
            case InDoubleQuoted:
            case InSingleQuoted: {
                const QChar quote = state == InDoubleQuoted ? QChar('"') : QChar('\'');
                const qsizetype end = text.indexOf(quote, i);
                const qsizetype stop = end < 0 ? length : end + 1;
                setFormat(int(i), int(stop - i), FValue);
                i = stop;
                if (end >= 0) state = InTag;
                break;
            }
            case InTag: {
                const QChar c = text[i];
                if (c == '>' || (c == '/' && i + 1 < length && text[i + 1] == '>')) {
                    const int width = c == '>' ? 1 : 2;
                    setFormat(int(i), width, FTag);
                    i += width;
                    state = InText;
                } else if (c == '"' || c == '\'') {
                    setFormat(int(i), 1, FValue);
                    ++i;
                    state = c == '"' ? InDoubleQuoted : InSingleQuoted;
                } else if (isNameCharacter(c)) {
                    qsizetype end = i;
                    while (end < length && isNameCharacter(text[end])) ++end;
                    // A name before '=' (or alone) is an attribute; after '=' a bare value.
                    qsizetype back = i - 1;
                    while (back >= 0 && text[back].isSpace()) --back;
                    // In <a href=x> the walk back from x stops at '=', so x is a value; from href
                    // it stops at the a, so href is an attribute.
                    setFormat(int(i), int(end - i), back >= 0 && text[back] == '=' ? FValue : FAttribute);
                    i = end;
                } else {
                    ++i;
                }
                break;
            }
            default: {
                const qsizetype open = next(u'<', nextOpen);
                const qsizetype amp = next(u'&', nextAmp);
                if (amp >= 0 && (open < 0 || amp < open)) {
                    qsizetype end = amp + 1;
                    while (end < length && end - amp < 32 && (text[end].isLetterOrNumber() || text[end] == '#')) ++end;
                    // For "&lt;" end stops at the ';' in place 3 and four characters are coloured.
                    // In "a & b" no ';' follows, so nothing is coloured and the walk goes on after
                    // the '&'.
                    if (end < length && text[end] == ';') setFormat(int(amp), int(end + 1 - amp), FEntity);
                    i = end;
                    break;
                }
                if (open < 0) {
                    i = length;
                    break;
                }
                if (text.mid(open, 4) == QStringLiteral("<!--")) {
                    // i stays on the '<', so that the comment's opening gets the comment colour
                    // too when the loop comes round.
                    i = open;
                    state = InComment;
                    break;
                }
                qsizetype end = open + 1;
                if (end < length && (text[end] == '/' || text[end] == '!' || text[end] == '?')) ++end;
                while (end < length && isNameCharacter(text[end])) ++end;
                if (end == open + 1) {  // a lone '<' in the text
                    i = end;
                    break;
                }
                setFormat(int(open), int(end - open), FTag);
                i = end;
                state = InTag;
                break;
            }
        }
    }
    // Set for an empty line as well, where the loop does not run, so an open comment carries on
    // across it. Qt colours the next line again when this value changes.
    setCurrentBlockState(state);
}

}  // namespace qel::viewer
