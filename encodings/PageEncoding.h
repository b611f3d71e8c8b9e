#pragma once
// The encoding a page's bytes are in, found as a browser finds it: a byte
// order mark; else the charset the page declares in its first 1024 bytes
// (<meta charset="...">, or <meta http-equiv="Content-Type"
// content="text/html; charset=...">); else UTF-8 when the bytes are valid
// UTF-8; else a fallback code page. Labels are those browsers accept ("cp1251",
// "latin1", "koi8"); a label of an encoding not known here counts as none, and
// one naming UTF-16 in a page read byte by byte means UTF-8, as in browsers.
//
// The single-byte code pages are tables of their own (CodePages.inc): Qt 6.4
// reads them only when built with ICU.

#include <optional>
#include <string>
#include <string_view>

namespace qel {

enum class Encoding { Utf8, Windows1252, Windows1251, Koi8R, Utf16LE, Utf16BE };

std::optional<Encoding> encodingForLabel(std::string_view label);
// The encoding's usual name ("windows-1251").
const char* encodingName(Encoding encoding);
// The encodings a fallback may be (ASCII-compatible), by name, for messages.
std::string fallbackEncodingNames();
bool isFallbackEncoding(Encoding encoding);

// The encoding the page names for itself, by byte order mark or declaration.
std::optional<Encoding> declaredEncoding(std::string_view page);
// The encoding the page is read in.
Encoding pageEncoding(std::string_view page, Encoding fallback);

// The bytes in `encoding` as UTF-8: a byte order mark dropped, what is not
// valid in the encoding replaced by U+FFFD. A view of `bytes` itself when they
// are already that, else of `scratch`.
std::string_view asUtf8(std::string_view bytes, Encoding encoding, std::string& scratch);
// A page as UTF-8, in the encoding pageEncoding() finds.
std::string_view pageAsUtf8(std::string_view page, Encoding fallback, std::string& scratch);
// Text that declares nothing (a field's value): UTF-8 when valid, else the fallback.
std::string_view textAsUtf8(std::string_view bytes, Encoding fallback, std::string& scratch);

// UTF-8 text in a single-byte code page, '?' for a character the code page
// lacks; for UTF-8, the text itself.
std::string fromUtf8(std::string_view text, Encoding encoding);

// The character a byte stands for in a single-byte code page.
char32_t codePageCharacter(Encoding encoding, unsigned char byte);

}  // namespace qel
