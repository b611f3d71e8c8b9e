#pragma once
// A bank as programs wrote them over the years, built by the tests: every kind
// of page that is odd but legitimate (a few bytes, a trailing NUL, empty,
// binary content) beside pages in windows-1251, KOI8-R, windows-1252 and
// UTF-8, with and without a declared charset, and captions in UTF-8 and in
// single-byte code pages. Its pages are enciphered under the sample's prefix.
//
// The code pages are made with the C library's iconv, not with qel's own
// tables, so that a fault in those shows.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace qeltest {

struct OddPage {
    bool answer = false;
    int id = 0;
    int taskId = 0;
    QByteArray page;     // as the viewer shows it; empty for no bytes
    QByteArray caption;  // as stored, in whatever encoding
};

// Task 1: UTF-8 declared; answers of a few bytes, a trailing NUL, empty.
// Task 2: windows-1251 declared; an answer in KOI8-R declared the http-equiv
//         way, one in windows-1251 undeclared; its caption in windows-1251.
// Task 3: windows-1252 undeclared; a binary answer; its caption in windows-1252.
// Task 4: Greek in UTF-8 undeclared; an answer in UTF-8 with a byte order mark.
// Task 5: a question and an answer of a few bytes only.
QVector<OddPage> oddBankPages();

// Writes the bank as a new SQLite file (the sample's tables and fields).
void writeOddBank(const QString& path);

// The bytes of a task's question page or answers page, as the viewer writes them.
QByteArray oddBankQuestion(int taskId);
QByteArray oddBankAnswers(int taskId);

// Words that are in one page only, as UTF-8.
// "фотосинтез", in task 2's question (windows-1251, declared).
inline const char* const CyrillicWord =
    "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE\xD1\x81\xD0\xB8\xD0\xBD\xD1\x82\xD0\xB5\xD0\xB7";
// "хлорофилл", in answer 201 (KOI8-R, declared the http-equiv way).
inline const char* const KoiWord = "\xD1\x85\xD0\xBB\xD0\xBE\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD0\xBB";
// "Солнце", in answer 202 (windows-1251, undeclared).
inline const char* const UndeclaredCyrillicWord = "\xD0\xA1\xD0\xBE\xD0\xBB\xD0\xBD\xD1\x86\xD0\xB5";
// "ΦΩΤΟΣΎΝΘΕΣΗ"; the page has "φωτοσύνθεση" (task 4's question, UTF-8, undeclared).
inline const char* const GreekWord =
    "\xCE\xA6\xCE\xA9\xCE\xA4\xCE\x9F\xCE\xA3\xCE\x8E\xCE\x9D\xCE\x98\xCE\x95\xCE\xA3\xCE\x97";
// "CAFÉ"; "café" is in task 3's question and caption (windows-1252, undeclared).
inline const char* const AccentedWord = "CAF\xC3\x89";

// The C library's conversion of bytes from one charset into another ("UTF-8",
// "CP1251", "KOI8-R", "CP1252"); a null array when it cannot convert them.
QByteArray iconvConverted(const QByteArray& bytes, const char* from, const char* to);

}  // namespace qeltest
