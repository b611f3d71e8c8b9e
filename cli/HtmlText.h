#pragma once
// The readable text of a page, for searching: tags and comments removed
// (block elements such as <p> and <br> leave a space, inline ones nothing),
// the content of <script> and <style> dropped, character references decoded,
// runs of white space made one space. Pages in UTF-8 are read as such, others
// as Latin-1 (one character a byte). The text is UTF-8.

#include <QString>

#include <string>
#include <string_view>

// Replaces `text` with the page's text (the buffer is reused, not reallocated).
void pageText(std::string_view page, std::string& text);
std::string pageText(std::string_view page);

// The text with &, <, >, " and ' written as character references.
QString htmlEscaped(const QString& text);
