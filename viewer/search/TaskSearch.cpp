#include "viewer/search/TaskSearch.h"

#include "data/DataError.h"
#include "data/engines/DatabaseOpener.h"
#include "rtl/SecureWipe.h"
#include "search/Pipeline.h"
#include "search/TextMatch.h"
#include "secrets/SecretWipe.h"
#include "taskpages/OpenedBank.h"

#include <QMetaObject>

#include <map>
#include <memory>
#include <mutex>

using namespace qel;
using namespace qel::taskpages;

namespace qel::viewer {

using namespace qel::data;

namespace {

struct SearchStopped {};

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

TaskSearch::TaskSearch(QObject* parent) : QObject(parent) {}

TaskSearch::~TaskSearch() {
    stop();
}

void TaskSearch::start(TaskSearchRequest request) {
    stop();
    FStop = false;
    FRunning = true;
    if (request.jobs < 1) request.jobs = defaultJobs();
    FThread = std::thread([this, request = std::move(request), generation = ++FGeneration]() mutable {
        run(std::move(request), generation);
    });
}

void TaskSearch::stop() {
    FStop = true;
    join();
}

void TaskSearch::join() {
    if (FThread.joinable()) FThread.join();
}

// On the search's thread; everything said goes through the window's queue.
void TaskSearch::run(TaskSearchRequest request, int generation) {
    const auto tell = [this, generation](auto&& say) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, say = std::move(say)] {
                if (generation == FGeneration) say();
            },
            Qt::QueuedConnection);
    };
    std::mutex hitsMutex;
    std::map<uint64_t, QList<SearchHit>> hitsOfBatch;
    std::atomic<int64_t> total{0};
    int64_t done = 0;

    PipelineSteps steps;
    steps.read = [&](BatchSink& sink) {
        OpenedBank bank(engineForLocation(request.location).open(request.location, request.password));
        total = (request.scope.questions || request.scope.captions ? bank.pages().taskCount() : 0) +
                (request.scope.answers || request.scope.captions ? bank.pages().answerCount() : 0);
        readSearchedRows(bank.pages(), request.scope, [&](const StoredPageRow& row) { return sink.add(row); });
    };
    steps.makeWork = [&]() -> WorkStep {
        auto search = std::make_shared<RowSearch>(request.pattern, request.regex, request.ignoreCase, request.scope,
                                                  request.fallback, request.wholeWord);
        return [&, search](Batch& batch) {
            QList<SearchHit> hits;
            std::string scratch;
            for (BatchRow& row : batch.rows)
                search->search(batch, row, [&](MatchPlace place, const std::string& text, size_t start, size_t length) {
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
                    hits.append(hit);
                });
            std::lock_guard<std::mutex> lock(hitsMutex);
            hitsOfBatch[batch.sequence] = std::move(hits);
        };
    };
    steps.consume = [&](const Batch& batch) {
        QList<SearchHit> hits;
        {
            std::lock_guard<std::mutex> lock(hitsMutex);
            hits = std::move(hitsOfBatch[batch.sequence]);
            hitsOfBatch.erase(batch.sequence);
        }
        if (!hits.isEmpty()) tell([this, hits] { emit found(hits); });
        done += int64_t(batch.rows.size());
        tell([this, done, all = total.load()] { emit progressed(done, all); });
    };
    steps.checkStop = [this] {
        if (FStop.load(std::memory_order_relaxed)) throw SearchStopped();
    };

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
    wipeSecret(request.password);
    WipeText(request.contentKeyPrefix);
    tell([this, stopped, error] {
        FRunning = false;
        emit finished(stopped, error);
    });
}

}  // namespace qel::viewer
