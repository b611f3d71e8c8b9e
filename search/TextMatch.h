#pragma once
// What qel search looks for in a page's or a field's text (UTF-8): a plain
// text or a regular expression, case kept or ignored (Unicode case folding:
// Cyrillic, Greek and accented Latin letters too), and the snippet shown
// around a match.

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

namespace qel {

class TextMatcher {
public:
    TextMatcher(const QString& pattern, bool regex, bool ignoreCase);

    // Empty when the pattern is valid.
    QString problem() const;

    // Calls found(start, length) in bytes for every match, left to right, none
    // overlapping; false when the text could not be searched to its end (a
    // regular expression that met the engine's backtracking or stack limit),
    // the matches before that point found. Not thread-safe: one matcher per
    // worker.
    bool forEachMatch(const std::string& text, const std::function<void(size_t start, size_t length)>& found);

private:
    bool forEachUnicodeMatch(const std::string& text, const std::function<void(size_t, size_t)>& found);

    QString FPattern;
    std::string FBytes;
    bool FIgnoreCase;
    bool FRegex;
    bool FUnicode = false;
    QRegularExpression FExpression;
    std::string FLowered;
};

// The match with some context on either side, each shortened with "...".
std::string snippet(const std::string& text, size_t start, size_t length);

// The same in its three parts, for a display that marks the match.
struct SnippetParts {
    std::string before, match, after;
};
SnippetParts snippetParts(const std::string& text, size_t start, size_t length);

// Whether the match stands as a whole word: no letter, digit or '_' just
// before or after it.
bool isWholeWord(const std::string& text, size_t start, size_t length);

}  // namespace qel
