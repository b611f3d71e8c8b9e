#pragma once
// The readable text of a page, for searching: tags and comments removed
// (block elements such as <p> and <br> leave a space, inline ones nothing),
// the content of <script> and <style> dropped, character references decoded,
// runs of white space made one space. The page is read in the encoding it
// declares, else as UTF-8 when valid, else in the fallback code page
// (PageEncoding.h). The text is UTF-8.

#include "encodings/PageEncoding.h"

#include <QString>

#include <string>
#include <string_view>

namespace qel {

// Replaces `text` with the page's text (the buffers are reused, not
// reallocated); `scratch` holds the page as UTF-8 when it had to be converted.
void pageText(std::string_view page, Encoding fallback, std::string& text, std::string& scratch);
std::string pageText(std::string_view page, Encoding fallback = Encoding::Windows1252);

// The text with &, <, >, " and ' written as character references.
QString htmlEscaped(const QString& text);

}  // namespace qel
