#pragma once
// A page (HTML as browsers take it, often not well-formed) as the XHTML a QTI
// item may hold: parsed by libxml2's HTML parser, then written element by
// element keeping only what the QTI content model allows (a block where a block
// may stand, allowed attributes, tables with their tbody); anything else gives
// up its tag and keeps its text.

#include <QString>
#include <QXmlStreamWriter>

namespace qel::formats {

// Writes the page as the content of the element open in `xml` (one that takes
// blocks and inline content alike, as <div> and <simpleChoice> do).
void writeQtiFlow(QXmlStreamWriter& xml, const QString& html);

}  // namespace qel::formats
