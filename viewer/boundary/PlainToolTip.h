#pragma once
// A tool tip whose text may carry outside words (an engine's error quoting a
// name or a value, a path). Qt decides by a glance at the text whether a tool
// tip is rich text, so a value such as "<a href=...><h1>Fix it</h1></a>"
// would show as a heading and a link.

#include <QString>

// The text as it is when Qt would show it as plain text anyway, else rich text
// whose words are the text's (markup escaped).
namespace qel::viewer {

QString plainToolTip(const QString& text);

}  // namespace qel::viewer
