#pragma once
// A page's bytes as text to edit, and back: read in the page's own encoding
// (a byte order mark, the declared charset, else UTF-8 when valid, else the
// fallback code page), written in the same one, or in UTF-8 with the
// declaration changed to say so.

#include "encodings/PageEncoding.h"

#include <QByteArray>
#include <QString>

namespace qel::viewer {

struct PageSource {
    QString text;
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
    // The page's line breaks; the text has "\n" alone.
    QString lineBreak = QStringLiteral("\n");
    // Whether the text gives the page's bytes back unchanged (false when some
    // bytes are not valid in the encoding and were read as U+FFFD).
    bool exact = true;
};

PageSource readPageSource(const QByteArray& page, Encoding fallback);
// The text in the encoding, with these line breaks; a character the encoding
// lacks becomes '?'.
QByteArray pageBytes(const QString& text, Encoding encoding, bool byteOrderMark,
                     const QString& lineBreak = QStringLiteral("\n"));
// The characters of `text` the encoding lacks, each once, in order.
QString missingCharacters(const QString& text, Encoding encoding);
// The text with its declared charset set to UTF-8: the declaration changed,
// or a <meta charset="utf-8"> added at the start of its head (or of the text).
QString declaringUtf8(const QString& text);

}  // namespace qel::viewer
