/*
 * Runs one search on a detached thread of its own and brings what it finds back to the
 * TaskSearch's thread. There run() gives a pipeline its three steps: one reads rows from the bank,
 * one matches them in batches, and one takes the finished batches in order and reports them. Each
 * report is posted through the shared Link and carries the generation of its search, so it is
 * dropped if the object is gone or another generation has begun. Stopping only sets an atomic
 * flag, which the steps check between rows.
 */
#include "viewer/search/TaskSearch.h"

#include "data/DataError.h"
#include "data/engines/DatabaseOpener.h"
#include "rtl/SecureWipe.h"
#include "search/Pipeline.h"
#include "search/TextMatch.h"
#include "secrets/SecretWipe.h"
#include "taskpages/OpenedBank.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

using namespace qel;
using namespace qel::taskpages;

namespace qel::viewer {

using namespace qel::data;

namespace {

// Thrown to leave the pipeline when the stop flag is set. It has no base class, so a handler for
// std::exception does not take a stop for an error.
struct SearchStopped {};

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

// Shared by the object and its threads, so it outlives whichever ends first. The mutex guards
// owner, which is null once the object is destroyed.
struct TaskSearch::Link {
    std::mutex mutex;
    TaskSearch* owner = nullptr;
};

namespace {

// What one batch gave: its first hits, and its counts.
struct BatchFinds {
    QList<SearchHit> hits;
    int64_t matches = 0;
    int64_t cutShort = 0;
};

// The searches' threads still going, stopped or not. The application waits
// for them as it ends (they stop within a row once told), never before.
struct Threads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

// Never deleted: a detached thread may still lock the mutex while the program's static objects are
// being destroyed.
Threads& threads() {
    static Threads* all = new Threads;  // outlives every thread
    return *all;
}

void waitForStoppedSearches() {
    Threads& all = threads();
    std::unique_lock<std::mutex> lock(all.mutex);
    // Waits five seconds at most; a thread held up longer, say in a database call, does not keep
    // the application from ending.
    all.ended.wait_for(lock, std::chrono::seconds(5), [&all] { return all.running == 0; });
}

}  // namespace

TaskSearch::TaskSearch(QObject* parent) : QObject(parent), FLink(std::make_shared<Link>()) {
    FLink->owner = this;
    static std::once_flag registered;
    // Once for the whole program, however many TaskSearch objects are made.
    std::call_once(registered, [] { qAddPostRoutine(waitForStoppedSearches); });
}

// Does not wait for the thread. The lock waits only for a report being posted at that moment;
// later ones find no owner, and Qt discards those already queued for a destroyed object.
TaskSearch::~TaskSearch() {
    if (FStop) *FStop = true;
    std::lock_guard<std::mutex> lock(FLink->mutex);
    FLink->owner = nullptr;
}

void TaskSearch::start(TaskSearchRequest request) {
    stop();
    // A new flag for each search: setting the old one back to false would let a stopped thread
    // that has not yet looked at it run on.
    FStop = std::make_shared<std::atomic<bool>>(false);
    FRunning = true;
    if (request.jobs < 1) request.jobs = defaultJobs();
    // With 0 no hits are made and matches are only counted.
    if (request.keep < 0) request.keep = 0;
    {
        // Counted before the thread exists, so the wait at the application's end cannot miss one
        // that is just starting.
        std::lock_guard<std::mutex> lock(threads().mutex);
        ++threads().running;
    }
    std::thread(
        [](TaskSearchRequest request, int generation, std::shared_ptr<Link> link,
           std::shared_ptr<std::atomic<bool>> stop) {
            run(std::move(request), generation, std::move(link), std::move(stop));
            std::lock_guard<std::mutex> lock(threads().mutex);
            --threads().running;
            threads().ended.notify_all();
        },
        std::move(request), ++FGeneration, FLink, FStop)
        .detach();
}

// When nothing is running it emits nothing, so finished() comes once for a search.
void TaskSearch::stop() {
    if (FStop) *FStop = true;
    if (!FRunning) return;
    // Over for the window now; what the thread still says is dropped.
    ++FGeneration;
    // Cleared before the signal, so a slot sees running() as false and may start another search.
    FRunning = false;
    emit finished(true, QString());
}

// On the search's thread; everything said goes through the window's queue,
// and nothing of the TaskSearch is touched here but through the link.
void TaskSearch::run(TaskSearchRequest request, int generation, std::shared_ptr<Link> link,
                     std::shared_ptr<std::atomic<bool>> stop) {
    // Posts a call to the owner's thread. The mutex is held while posting, so the owner cannot be
    // destroyed in between. The generation is compared only when the call runs, in the thread that
    // changes it, so even reports queued before a stop are dropped.
    const auto tell = [&link, generation](auto&& say) {
        std::lock_guard<std::mutex> lock(link->mutex);
        TaskSearch* owner = link->owner;
        if (!owner) return;
        QMetaObject::invokeMethod(
            owner,
            [owner, generation, say = std::move(say)] {
                if (generation == owner->FGeneration) say(owner);
            },
            Qt::QueuedConnection);
    };
    const auto checkStop = [&stop] {
        if (stop->load(std::memory_order_relaxed)) throw SearchStopped();
    };
    std::mutex findsMutex;
    std::map<uint64_t, BatchFinds> findsOfBatch;
    std::atomic<int64_t> rowsTotal{0};
    // Hits handed on so far: once `keep` are, workers only count.
    std::atomic<int64_t> kept{0};
    SearchProgress progress;

    PipelineSteps steps;
    steps.read = [&](BatchSink& sink) {
        // Opened here, inside the reading step, and closed when that step returns or throws.
        OpenedBank bank(engineForLocation(request.location).open(request.location, request.password));
        // Captions belong to both tables, so searching them alone counts both: 100 tasks and 400
        // answers make 500 rows. A table is counted once even if two options ask for it.
        rowsTotal = (request.scope.questions || request.scope.captions ? bank.pages().taskCount() : 0) +
                    (request.scope.answers || request.scope.captions ? bank.pages().answerCount() : 0);
        readSearchedRows(bank.pages(), request.scope, [&](const StoredPageRow& row) {
            checkStop();
            return sink.add(row);
        });
    };
    steps.makeWork = [&]() -> WorkStep {
        // Each call makes a separate RowSearch, so work steps do not share one.
        auto search = std::make_shared<RowSearch>(request.pattern, request.regex, request.ignoreCase, request.scope,
                                                  request.fallback, request.wholeWord);
        return [&, search](Batch& batch) {
            BatchFinds finds;
            std::string scratch;
            for (BatchRow& row : batch.rows) {
                checkStop();
                search->search(batch, row, [&](MatchPlace place, const std::string& text, size_t start, size_t length) {
                    ++finds.matches;
                    // kept covers only batches already consumed, all of them before this one, so a
                    // hit that belongs to the first `keep` is never skipped. It may lag behind,
                    // and then more are made than needed; consume cuts them.
                    if (kept.load(std::memory_order_relaxed) + finds.hits.size() >= request.keep) return;
                    const SnippetParts parts = snippetParts(text, start, length);
                    SearchHit hit;
                    hit.taskHasKey = row.taskHasKey;
                    hit.taskId = row.taskId;
                    hit.kind = row.kind;
                    hit.rowId = row.id;
                    hit.place = place;
                    hit.caption = fromUtf8(std::string(textAsUtf8(batch.note(row), request.fallback, scratch)));
                    hit.before = fromUtf8(parts.before);
                    hit.match = fromUtf8(parts.match);
                    hit.after = fromUtf8(parts.after);
                    hit.matched = fromUtf8(text.substr(start, length));
                    finds.hits.append(hit);
                });
                finds.cutShort += int64_t(row.pageCutShort) + int64_t(row.captionCutShort);
            }
            std::lock_guard<std::mutex> lock(findsMutex);
            // Stored even when nothing was found, since consume looks up every batch by its
            // number.
            findsOfBatch[batch.sequence] = std::move(finds);
        };
    };
    steps.consume = [&](const Batch& batch) {
        BatchFinds finds;
        {
            std::lock_guard<std::mutex> lock(findsMutex);
            finds = std::move(findsOfBatch[batch.sequence]);
            // Taken out at once, so the map holds only batches still waiting for their turn.
            findsOfBatch.erase(batch.sequence);
        }
        // Batches come in order: the first `keep` in table order are kept.
        const int64_t room = std::max<int64_t>(0, request.keep - kept.load());
        // With keep at 10000 and 9990 handed on, a batch of 25 hits is cut to 10, while all 25
        // still go into the match count.
        if (finds.hits.size() > room) finds.hits.resize(qsizetype(room));
        kept += finds.hits.size();
        if (!finds.hits.isEmpty()) tell([hits = std::move(finds.hits)](TaskSearch* owner) { emit owner->found(hits); });
        progress.rowsDone += int64_t(batch.rows.size());
        progress.rowsTotal = rowsTotal.load();
        progress.matches += finds.matches;
        progress.cutShort += finds.cutShort;
        // progress is copied into the call, so later batches do not change a report still in the
        // queue.
        tell([progress](TaskSearch* owner) { emit owner->progressed(progress); });
    };
    steps.checkStop = checkStop;

    bool stopped = false;
    QString error;
    try {
        runPipeline(request.jobs, request.contentKeyPrefix, steps);
    } catch (const SearchStopped&) {
        stopped = true;
    } catch (const DataError& failure) {
        error = failure.text();
    } catch (const std::exception& failure) {
        error = QString::fromLocal8Bit(failure.what());
    }
    if (stop->load()) stopped = true;
    // Only after the pipeline has returned, because its steps use the request by reference. Stops
    // and caught errors pass here too.
    wipeSecret(request.password);
    WipeText(request.contentKeyPrefix);
    // Posted last, so it arrives after this search's hits and counts. FRunning is changed in the
    // owner's thread, and only if the search is still the current one.
    tell([stopped, error](TaskSearch* owner) {
        owner->FRunning = false;
        emit owner->finished(stopped, error);
    });
}

}  // namespace qel::viewer
