#pragma once
// Pages between a bank's bytes and the text of a question file.

#include <QByteArray>
#include <QString>

namespace qel::formats {

// A page's bytes as text, in the encoding the page is in (Windows-1252 when it
// declares none and is not UTF-8).
QString pageText(const QByteArray& page);
// Text as a page: UTF-8.
QByteArray pageBytes(const QString& html);
// The text without the characters XML 1.0 cannot carry (most control characters).
QString xmlSafe(QString text);
// Plain text as HTML: escaped, line breaks kept.
QString plainAsHtml(const QString& text);
// An image as a data: URI, its type from its file name; empty for a name that is
// not an image's.
QString imageUri(const QString& name, const QByteArray& bytes);
// A short caption from a page's text (tags dropped, spaces folded), as question
// systems name a question that has no name.
QString captionFromText(const QString& html);

}  // namespace qel::formats
