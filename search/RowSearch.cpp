#include "search/RowSearch.h"

#include "search/HtmlText.h"
#include "taskpages/TaskPages.h"

using namespace qel::taskpages;

namespace qel {

bool readSearchedRows(TaskPages& pages, const SearchScope& scope,
                      const std::function<bool(const StoredPageRow&)>& add) {
    const auto addRow = [&](const StoredPageRow& row, bool searchPage) {
        if (searchPage) return add(row);
        StoredPageRow withoutPage = row;
        withoutPage.stored = {};
        return add(withoutPage);
    };
    bool going = true;
    if (scope.questions || scope.captions)
        going = pages.forEachQuestion([&](const StoredPageRow& row) { return addRow(row, scope.questions); });
    if (going && (scope.answers || scope.captions))
        going = pages.forEachAnswer([&](const StoredPageRow& row) { return addRow(row, scope.answers); });
    return going;
}

RowSearch::RowSearch(const QString& pattern, bool regex, bool ignoreCase, const SearchScope& scope, Encoding fallback,
                     bool wholeWord)
    : FMatcher(pattern, regex, ignoreCase), FScope(scope), FFallback(fallback), FWholeWord(wholeWord) {}

bool RowSearch::searchText(MatchPlace place, const Found& found) {
    return FMatcher.forEachMatch(FText, [&](size_t start, size_t length) {
        if (!FWholeWord || isWholeWord(FText, start, length)) found(place, FText, start, length);
    });
}

void RowSearch::search(const Batch& batch, BatchRow& row, const Found& found) {
    if (!row.hasKey) return;
    if (FScope.captions && row.noteSize > 0) {
        FText.assign(textAsUtf8(batch.note(row), FFallback, FScratch));
        row.captionCutShort = !searchText(MatchPlace::Caption, found);
    }
    if (row.pageSize > 0) {
        pageText(batch.page(row), FFallback, FText, FScratch);
        row.pageCutShort = !searchText(MatchPlace::Page, found);
    }
}

}  // namespace qel
