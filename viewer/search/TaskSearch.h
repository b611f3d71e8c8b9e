#pragma once
// TaskSearch: finds a text in every page and caption of a bank in the
// background, through the page engine qel search uses (search/: the same
// rows, matching, page text and encodings), on all cores. The bank is opened
// again on the search's own thread (an engine's connection belongs to the
// thread that made it). What is found arrives a batch at a time, in table
// order (questions, then answers), as queued signals. Only the first `keep`
// matches are made into hits; the rest are counted. stop() never waits: the
// search's thread looks at the stop between rows and ends on its own, and
// what it says after the stop is dropped; only the application's end waits
// for such a thread.

#include "encodings/PageEncoding.h"
#include "search/RowSearch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace qel::viewer {

struct TaskSearchRequest {
    QString location;
    QString password;
    std::string contentKeyPrefix;
    QString pattern;
    bool regex = false;
    bool ignoreCase = true;
    bool wholeWord = false;
    SearchScope scope;
    Encoding fallback = Encoding::Windows1252;
    int jobs = 0;      // 0: one per usable CPU
    int keep = 10000;  // hits made; matches past these are only counted
};

struct SearchHit {
    bool taskHasKey = false;
    int32_t taskId = 0;
    qel::taskpages::PageKind kind = qel::taskpages::PageKind::Question;
    int32_t rowId = 0;
    MatchPlace place = MatchPlace::Page;
    QString caption;               // the row's own: the task's, or the answer's
    QString before, match, after;  // the snippet, the match marked
    QString matched;               // the whole match, for finding it in the pane
};

// Where a search stands, with every batch read.
struct SearchProgress {
    qint64 rowsDone = 0, rowsTotal = 0;
    qint64 matches = 0;   // found in all, kept or not
    qint64 cutShort = 0;  // pages and captions not searched to their end (a matcher's limit)
};

class TaskSearch : public QObject {
    Q_OBJECT
public:
    explicit TaskSearch(QObject* parent = nullptr);
    ~TaskSearch() override;

    // Stops a search still going, then starts this one. The request's secrets
    // are wiped when the search ends.
    void start(TaskSearchRequest request);
    // Ends the search at once for the window (finished(true) before it
    // returns); its thread stops within a row.
    void stop();
    bool running() const { return FRunning; }

signals:
    void found(const QList<SearchHit>& hits);
    void progressed(const qel::viewer::SearchProgress& progress);
    // error: empty when the search ran to its end or was stopped.
    void finished(bool stopped, const QString& error);

private:
    struct Link;
    static void run(TaskSearchRequest request, int generation, std::shared_ptr<Link> link,
                    std::shared_ptr<std::atomic<bool>> stop);
    // The way back to this object from a search's thread, cut when it goes.
    std::shared_ptr<Link> FLink;
    std::shared_ptr<std::atomic<bool>> FStop;
    bool FRunning = false;
    // Signals of an earlier search still queued are dropped.
    int FGeneration = 0;
};

}  // namespace qel::viewer
