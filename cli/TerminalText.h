#pragma once
// Text to and from the terminal in the encoding its locale names (LC_ALL,
// LC_CTYPE, LANG): one of the code pages of PageEncoding.h, else UTF-8. A
// locale of plain ASCII (C, POSIX) counts as UTF-8, as Qt takes it.

#include "encodings/PageEncoding.h"

#include <QString>

#include <string>
#include <string_view>

namespace qel {

// The encoding for a locale's character set name (nl_langinfo(CODESET)).
Encoding terminalEncodingFor(std::string_view codeset);
Encoding terminalEncoding();

// A word of the command line as typed (a search pattern).
QString fromTerminal(const std::string& word);

// UTF-8 text that came from outside (a page, a field, a table's name, a
// server's or an engine's message) made harmless to a terminal: every control
// character (C0 but the tab, DEL, C1) written as an escape ("\x1b",
// "\u009b"), so that no byte of it moves the cursor, sets a window title or
// rings. Newlines too: one line of output stays one line.
std::string terminalSafe(std::string_view utf8);
std::string terminalSafe(const QString& text);

// Writes lines found in pages (UTF-8, each made terminalSafe) to standard
// output in the terminal's encoding.
void printFoundLines(std::string_view lines);

}  // namespace qel
