/*
 * Makes the HTML that goes around one answer's page. For each answer the caller writes blockStart,
 * then the page's own bytes, then blockEnd; the two must be paired, because blockStart leaves its
 * outer div open. Caption and mark pass through asciiHtml, so markup in them shows as text.
 */
#include "viewer/display/AnswerBlocks.h"

#include <QCoreApplication>
#include <QList>

namespace qel::viewer {

namespace answerblocks {

QByteArray asciiHtml(const QString& text) {
    QByteArray html;
    // Whole code points, not UTF-16 halves: U+1F600 becomes the one reference "&#128512;", not two
    // broken ones.
    const QList<uint> points = text.toUcs4();
    for (const uint point : points) {
        switch (point) {
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '&':
                html += "&amp;";
                break;
            case '"':
                html += "&quot;";
                break;
            default:
                // A newline and 0x7f to 0x9f end up as a blank; a tab stays, as "&#9;".
                if (point >= 0x20 && point < 0x7f)
                    html += char(point);
                else if (point >= 0xa0 || point == '\t')
                    html += "&#" + QByteArray::number(point) + ';';
                else
                    html += ' ';  // control characters
        }
    }
    return html;
}

QByteArray blockStart(int number, const QString& caption, bool right) {
    QByteArray html = "\n<div class=\"qel-answer\" style=\"border:1px solid ";
    html += right ? "#2e7d32" : "#b0b0b0";
    html +=
        ";border-radius:3px;margin:6px 4px;padding:4px 6px\">\n"
        "<div class=\"qel-answer-heading\" style=\"font:bold 12px sans-serif;margin-bottom:4px;color:";
    html += right ? "#2e7d32" : "#404040";
    html += "\">";
    if (right) html += "&#10004; ";
    html += QByteArray::number(number) + ". " + asciiHtml(caption);
    // In the window's language; the page files themselves are never touched.
    if (right) html += " &#8212; " + asciiHtml(QCoreApplication::translate("AnswerBlocks", "right answer"));
    html += "</div>\n";
    return html;
}

// Closes only the outer div: blockStart has already closed the heading's.
QByteArray blockEnd() {
    return "\n</div>\n";
}

}  // namespace answerblocks

}  // namespace qel::viewer
