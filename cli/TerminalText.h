#pragma once
// Text to and from the terminal in the encoding its locale names (LC_ALL,
// LC_CTYPE, LANG): one of the code pages of PageEncoding.h, else UTF-8. A
// locale of plain ASCII (C, POSIX) counts as UTF-8, as Qt takes it.

#include "encodings/PageEncoding.h"

#include <QString>

#include <string>
#include <string_view>

// The encoding for a locale's character set name (nl_langinfo(CODESET)).
Encoding terminalEncodingFor(std::string_view codeset);
Encoding terminalEncoding();

// A word of the command line as typed (a search pattern).
QString fromTerminal(const std::string& word);

// Writes lines found in pages (UTF-8) to standard output in the terminal's
// encoding: the one place where qel prints text taken from a page or a field.
void printFoundLines(std::string_view lines);
