#pragma once
// TaskSearch: finds a text in every page and caption of a bank in the
// background, through the page engine qel search uses (search/: the same
// rows, matching, page text and encodings), on all cores. The bank is opened
// again on the search's own thread (an engine's connection belongs to the
// thread that made it). What is found arrives a batch at a time, in table
// order (questions, then answers), as queued signals; stop() ends the search
// within a tenth of a second.

#include "encodings/PageEncoding.h"
#include "search/RowSearch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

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
    int jobs = 0;  // 0: all cores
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

class TaskSearch : public QObject {
    Q_OBJECT
public:
    explicit TaskSearch(QObject* parent = nullptr);
    ~TaskSearch() override;

    // Stops a search still going, then starts this one. The request's secrets
    // are wiped when the search ends.
    void start(TaskSearchRequest request);
    void stop();
    bool running() const { return FRunning; }

signals:
    void found(const QList<SearchHit>& hits);
    void progressed(qint64 rowsDone, qint64 rowsTotal);
    // error: empty when the search ran to its end or was stopped.
    void finished(bool stopped, const QString& error);

private:
    void run(TaskSearchRequest request, int generation);
    void join();

    std::thread FThread;
    std::atomic<bool> FStop{false};
    bool FRunning = false;
    // Signals of an earlier search still queued are dropped.
    int FGeneration = 0;
};

}  // namespace qel::viewer
