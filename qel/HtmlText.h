#pragma once
// The readable text of a page, for searching: tags and comments removed
// (block elements such as <p> and <br> leave a space, inline ones nothing),
// the content of <script> and <style> dropped, character references decoded,
// runs of white space made one space. Pages in UTF-8 are read as such, others
// as Latin-1 (one character a byte).

#include <QString>

#include <string_view>

QString pageText(std::string_view page);

// The text with &, <, >, " and ' written as character references.
QString htmlEscaped(const QString& text);
