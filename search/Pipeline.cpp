#include "search/Pipeline.h"

#include "pages/BatchDecipherer.h"
#include "rtl/SecureWipe.h"
#include "search/UsableCpus.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using namespace qel::taskpages;

namespace qel {

namespace {

using Decipherer = qel::BatchDecipherer;
using PendingPage = qel::StoredPage;

// A batch is handed on when it holds this many rows or bytes of pages.
constexpr size_t BatchRows = 512;
constexpr size_t BatchBytes = size_t(2) << 20;
// Kept whole, a task may fill a batch up to this many times those.
constexpr size_t LargestTaskBatches = 4;

bool isFull(const Batch& batch, size_t times = 1) {
    return batch.rows.size() >= times * BatchRows || batch.pages.size() >= times * BatchBytes;
}

class Pipeline : public BatchSink {
public:
    Pipeline(int jobs, std::string_view prefix, const PipelineSteps& steps)
        : FSteps(steps), FPrefix(prefix), FJobs(jobs < 1 ? 1 : jobs) {
        const size_t poolSize = size_t(2 * FJobs + 2);
        for (size_t i = 0; i < poolSize; ++i) {
            FPool.push_back(std::make_unique<Batch>());
            FFree.push_back(FPool.back().get());
        }
    }

    ~Pipeline() override { WipeText(FPrefix); }

    void run() {
        std::vector<std::thread> threads;
        threads.emplace_back([this] { readerMain(); });
        for (int i = 0; i < FJobs; ++i) threads.emplace_back([this] { workerMain(); });
        consumerMain();
        for (std::thread& thread : threads) thread.join();
        if (FError) std::rethrow_exception(FError);
    }

    bool add(const StoredPageRow& row, bool leftOut) override {
        if (FSteps.keepTasksWhole && row.kind == PageKind::Question && FCurrent && isFull(*FCurrent)) handOn();
        if (!FCurrent && !(FCurrent = takeFree())) return false;
        Batch& batch = *FCurrent;
        BatchRow added;
        added.kind = row.kind;
        added.hasKey = row.id.hasKey();
        added.id = row.id.id.value_or(0);
        added.taskHasKey = row.taskId.hasKey();
        added.taskId = row.taskId.id.value_or(0);
        added.leftOut = leftOut;
        if (added.hasKey) {
            added.pageBegin = batch.pages.size();
            added.pageSize = row.stored.size();
            batch.pages.append(row.stored);
        }
        if (!added.hasKey) {
            const QByteArray reason = row.id.reason.toUtf8();
            appendNote(batch, added, std::string_view(reason.constData(), size_t(reason.size())));
        } else {
            appendNote(batch, added, row.caption);
        }
        batch.rows.push_back(added);
        if (!FSteps.keepTasksWhole && isFull(batch)) {
            handOn();
        } else if (FSteps.keepTasksWhole && isFull(batch, LargestTaskBatches)) {
            batch.endsInsideTask = true;
            handOn();
        }
        return !stopping();
    }

private:
    static void appendNote(Batch& batch, BatchRow& row, std::string_view text) {
        row.noteBegin = uint32_t(batch.notes.size());
        row.noteSize = uint32_t(text.size());
        batch.notes.append(text);
    }

    bool stopping() const { return FStop.load(std::memory_order_relaxed); }

    // False when the steps' stop check threw (the pipeline then fails with it).
    bool checkStop() {
        if (!FSteps.checkStop) return true;
        try {
            FSteps.checkStop();
            return true;
        } catch (...) {
            fail(std::current_exception());
            return false;
        }
    }

    void fail(std::exception_ptr error) {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FError) FError = error;
        FStop = true;
        FChanged.notify_all();
    }

    Batch* takeFree() {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [this] { return !FFree.empty() || FStop; });
        if (FStop) return nullptr;
        Batch* batch = FFree.back();
        FFree.pop_back();
        batch->clear();
        return batch;
    }

    void handOn() {
        std::lock_guard<std::mutex> lock(FMutex);
        FCurrent->sequence = FRead++;
        FWork.push_back(FCurrent);
        FCurrent = nullptr;
        FChanged.notify_all();
    }

    void readerMain() {
        try {
            FSteps.read(*this);
            if (FCurrent && !FCurrent->rows.empty()) handOn();
        } catch (...) {
            fail(std::current_exception());
        }
        std::lock_guard<std::mutex> lock(FMutex);
        if (FCurrent) {
            FFree.push_back(FCurrent);
            FCurrent = nullptr;
        }
        FReaderDone = true;
        FChanged.notify_all();
    }

    void workerMain() {
        try {
            Decipherer decipherer(FPrefix);
            const WorkStep work = FSteps.makeWork ? FSteps.makeWork() : WorkStep();
            std::vector<PendingPage> pending;
            for (;;) {
                Batch* batch = nullptr;
                {
                    std::unique_lock<std::mutex> lock(FMutex);
                    FChanged.wait(lock, [this] { return !FWork.empty() || FReaderDone || FStop; });
                    if (FStop || FWork.empty()) return;
                    batch = FWork.front();
                    FWork.pop_front();
                }
                pending.clear();
                for (const BatchRow& row : batch->rows)
                    if (row.hasKey && row.pageSize > 0) {
                        char* page = batch->pages.data() + row.pageBegin;
                        pending.push_back(PendingPage{row.id, page, row.pageSize, page});
                    }
                decipherer.decipher(pending.data(), pending.size());
                if (work) work(*batch);
                std::lock_guard<std::mutex> lock(FMutex);
                FDone.emplace(batch->sequence, batch);
                FChanged.notify_all();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void consumerMain() {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                // Wakes at least every tenth of a second to notice a stop.
                while (!FStop && !(FDone.count(FConsumed)) && !(FReaderDone && FConsumed == FRead)) {
                    FChanged.wait_for(lock, std::chrono::milliseconds(100));
                    lock.unlock();
                    const bool stopped = !checkStop();
                    lock.lock();
                    if (stopped) break;
                }
                if (FStop || FDone.count(FConsumed) == 0) return;
                batch = FDone[FConsumed];
                FDone.erase(FConsumed);
            }
            try {
                if (FSteps.checkStop) FSteps.checkStop();
                FSteps.consume(*batch);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            std::lock_guard<std::mutex> lock(FMutex);
            ++FConsumed;
            FFree.push_back(batch);
            FChanged.notify_all();
        }
    }

    const PipelineSteps& FSteps;
    std::string FPrefix;
    const int FJobs;
    std::vector<std::unique_ptr<Batch>> FPool;

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<Batch*> FFree;
    std::deque<Batch*> FWork;
    std::map<uint64_t, Batch*> FDone;
    Batch* FCurrent = nullptr;  // the reader's, being filled
    uint64_t FRead = 0;
    uint64_t FConsumed = 0;
    bool FReaderDone = false;
    std::atomic<bool> FStop{false};
    std::exception_ptr FError;
};

}  // namespace

void Batch::clear() {
    sequence = 0;
    rows.clear();
    pages.clear();
    notes.clear();
    output.clear();
    endsInsideTask = false;
}

void runPipeline(int jobs, std::string_view contentKeyPrefix, const PipelineSteps& steps) {
    Pipeline pipeline(jobs, contentKeyPrefix, steps);
    pipeline.run();
}

int defaultJobs() {
    return usableCpus();
}

}  // namespace qel
