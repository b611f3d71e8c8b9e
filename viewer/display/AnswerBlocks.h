#pragma once
// AnswerBlocks: the answers' view "one by one", in which each answer's page
// stands in a block of its own under a heading: its number, its caption, and a
// mark when it is the right one. The headings are ASCII with character
// references, so that they read the same whatever encoding the pages declare.

#include <QByteArray>
#include <QString>

namespace qel::viewer {

namespace answerblocks {

// The file beside "ans.htm" (which keeps the pages run together).
inline const QString PageName = QStringLiteral("ans-blocks.htm");

QByteArray blockStart(int number, const QString& caption, bool right);
QByteArray blockEnd();
// Text as HTML in ASCII: markup escaped, everything beyond ASCII referenced.
QByteArray asciiHtml(const QString& text);

}  // namespace answerblocks

}  // namespace qel::viewer
