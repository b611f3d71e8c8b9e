#pragma once
// One search over a bank's rows, as qel search and the window's search panel
// make it: which rows are read (the scope), and each row's caption, then its
// page, searched with the same matcher and the same page text.

#include "encodings/PageEncoding.h"
#include "search/Pipeline.h"
#include "search/TextMatch.h"

#include <functional>
#include <string>

namespace qel {

namespace taskpages {
class TaskPages;
}

// What is searched.
struct SearchScope {
    bool questions = false;
    bool answers = false;
    bool captions = false;

    bool pages() const { return questions || answers; }
};

enum class MatchPlace { Caption, Page };

// Reads the rows the scope needs into add, questions in table order then
// answers in theirs; a row whose page is not searched comes without it. add
// returns false to stop; returns false when stopped.
bool readSearchedRows(taskpages::TaskPages& pages, const SearchScope& scope,
                      const std::function<bool(const taskpages::StoredPageRow&)>& add);

// A worker's matcher and buffers. Not thread-safe: one per worker.
class RowSearch {
public:
    // wholeWord: only matches that stand as whole words (isWholeWord).
    RowSearch(const QString& pattern, bool regex, bool ignoreCase, const SearchScope& scope, Encoding fallback,
              bool wholeWord = false);

    // Calls found(place, text, start, length) for every match in the row's
    // caption, then in its page (text is UTF-8, start and length in bytes);
    // marks what was not searched to its end (BatchRow::captionCutShort,
    // pageCutShort). A row without a key is not searched.
    using Found = std::function<void(MatchPlace place, const std::string& text, size_t start, size_t length)>;
    void search(const Batch& batch, BatchRow& row, const Found& found);

private:
    bool searchText(MatchPlace place, const Found& found);

    TextMatcher FMatcher;
    SearchScope FScope;
    Encoding FFallback;
    bool FWholeWord;
    std::string FText;
    std::string FScratch;
};

}  // namespace qel
