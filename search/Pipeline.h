#pragma once
// The bulk path of qel: one reader thread (the data engine; its connection
// belongs to that thread), worker threads that decipher rows a batch at a time,
// each with its own decipherer, and the calling thread consuming the batches
// in the order they were read, whatever the number of workers.
//
// Memory stays bounded: a fixed pool of batches circulates, each holding up to
// a few MiB of pages (or one larger page), and the reader waits for a free one.

#include "pages/KeyEvidence.h"
#include "taskpages/TaskPages.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// One row in a batch. The page is deciphered in place by the workers.
struct BatchRow {
    taskpages::PageKind kind = taskpages::PageKind::Question;
    bool hasKey = false;
    int32_t id = 0;  // with a key
    bool taskHasKey = false;
    int32_t taskId = 0;
    size_t pageBegin = 0, pageSize = 0;    // in Batch::pages
    uint32_t noteBegin = 0, noteSize = 0;  // in Batch::notes: the row's caption, or why there is no key
    bool leftOut = false;                  // the reader asked that this row be left out (see BatchSink::add)
    // Filled by the subcommand's work step.
    bool flagged = false;
    bool pageCutShort = false, captionCutShort = false;  // not gone through to the end (a matcher's limit)
    qel::PageEvidence evidence;
    uint32_t outputBegin = 0, outputSize = 0;  // in Batch::output
};

struct Batch {
    uint64_t sequence = 0;
    std::vector<BatchRow> rows;
    // The pages of the rows with a key, one after another in row order.
    std::string pages;
    std::string notes;
    std::string output;
    // With PipelineSteps::keepTasksWhole: the last task goes on in the next
    // batch (a task too large for one).
    bool endsInsideTask = false;

    std::string_view page(const BatchRow& row) const { return {pages.data() + row.pageBegin, row.pageSize}; }
    std::string_view note(const BatchRow& row) const { return {notes.data() + row.noteBegin, row.noteSize}; }
    std::string_view outputOf(const BatchRow& row) const { return {output.data() + row.outputBegin, row.outputSize}; }
    void clear();
};

// Where the reader puts rows.
class BatchSink {
public:
    virtual ~BatchSink() = default;
    // Copies the row; false when the pipeline is stopping (stop reading).
    // A row marked `leftOut` is passed on with that mark, for the subcommand
    // to say why in its place.
    virtual bool add(const taskpages::StoredPageRow& row, bool leftOut = false) = 0;
};

// A subcommand's step run on every batch in a worker, after deciphering
// (e.g. matching a pattern). One per worker.
using WorkStep = std::function<void(Batch&)>;

struct PipelineSteps {
    // In the reader thread: open the database, read rows into the sink.
    std::function<void(BatchSink&)> read;
    // Makes one worker's step (called in that worker); may be empty.
    std::function<WorkStep()> makeWork;
    // In the calling thread, batches in reading order. Exceptions stop the pipeline.
    std::function<void(const Batch&)> consume;
    // Batches end where a task begins (a question row), so that a work step
    // sees each task whole; only a task larger than a few batches is split.
    bool keepTasksWhole = false;
    // Called in the calling thread at least every tenth of a second; throws to
    // stop the pipeline (the exception is rethrown by runPipeline). May be empty.
    std::function<void()> checkStop;
};

// Runs the pipeline to its end or to the first exception, which is rethrown
// here once every thread has stopped (the one checkStop threw, when it did).
void runPipeline(int jobs, std::string_view contentKeyPrefix, const PipelineSteps& steps);

// One per CPU the process may use (UsableCpus.h), unless told otherwise.
int defaultJobs();

}  // namespace qel
