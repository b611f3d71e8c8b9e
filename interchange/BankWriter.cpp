/*
 * Puts records into a bank inside one transaction that is opened at construction and committed by
 * finish(). The Ids already in both tables are read first; from then on a set per table tells
 * which Ids are taken, and a counter gives the next free one. Each task's row is put before its
 * answers, which need its Id.
 */
#include "interchange/BankWriter.h"

#include "data/DataError.h"
#include "pagewrite/PageRows.h"
#include "pagewrite/PutPage.h"
#include "rtl/SecureWipe.h"
#include "taskpages/RowKeyId.h"

#include <limits>
#include <memory>

using namespace qel::data;

namespace qel::interchange {

namespace {

// Every Id the table holds now, so that a record never lands on a row of the
// bank (that would replace a page the user kept).
QSet<int32_t> idsOf(Database& database, PageTable table, int64_t& next) {
    // Reads the Id column alone. `next` is raised to one above the highest Id and not lowered:
    // starting from 1, the Ids -5, 3 and 7 leave it at 8.
    std::unique_ptr<RowStore> store = database.openTable(tableName(table));
    const int column = requiredColumn(*store, IdField);
    QSet<int32_t> ids;
    std::unique_ptr<RowScan> scan = store->scan({column}, RowFilter());
    while (scan->next()) {
        const taskpages::RowKeyId id = taskpages::rowKeyId(scan->value(0));
        if (!id.hasKey()) continue;
        ids.insert(*id.id);
        next = std::max(next, int64_t(*id.id) + 1);
    }
    return ids;
}

}  // namespace

BankWriter::BankWriter(Database& database, std::string_view contentKeyPrefix)
    : FDatabase(database), FPrefix(contentKeyPrefix), FTransaction(database) {
    FTaskIds = idsOf(database, PageTable::Tasks, FNextTaskId);
    FAnswerIds = idsOf(database, PageTable::Answers, FNextAnswerId);
}

BankWriter::~BankWriter() {
    WipeText(FPrefix);
}

// Gives the number without taking it; claim() must follow, or the next call gives the same one.
// The counter has 64 bits so that it can stand at 2147483648, past the last Id, without
// overflowing.
int32_t BankWriter::newId(bool answer) {
    int64_t& next = answer ? FNextAnswerId : FNextTaskId;
    if (next > std::numeric_limits<int32_t>::max())
        throw DataError(QStringLiteral("No Id is left for a new %1 (the Ids reach 2147483647)")
                            .arg(rowKindName(answer ? PageTable::Answers : PageTable::Tasks)));
    return int32_t(next);
}

// Given and new Ids both pass through here. With the counter at 8, a record that brings Id 20
// moves it to 21.
void BankWriter::claim(bool answer, int32_t id) {
    QSet<int32_t>& ids = answer ? FAnswerIds : FTaskIds;
    if (ids.contains(id))
        throw DataError(QStringLiteral("Id %1 is given to two %2s (the bank or the records already have it)")
                            .arg(id)
                            .arg(rowKindName(answer ? PageTable::Answers : PageTable::Tasks)));
    ids.insert(id);
    int64_t& next = answer ? FNextAnswerId : FNextTaskId;
    next = std::max(next, int64_t(id) + 1);
}

// An exception may come after the task's row or some answers were put, so the writer must then be
// dropped, not finished.
void BankWriter::task(TaskRecord&& task) {
    const int32_t taskId = task.id ? *task.id : newId(false);
    claim(false, taskId);
    PutRequest request;
    request.table = PageTable::Tasks;
    request.id = taskId;
    request.writer = QStringLiteral("qel import");
    request.fields.append({QStringLiteral("Caption"), task.caption});
    if (task.score) request.fields.append({QStringLiteral("Score"), QString::number(*task.score)});
    request.page = std::move(task.page);
    putPageInTransaction(FDatabase, FTransaction, FPrefix, request);
    ++FTasks;
    for (AnswerRecord& answer : task.answers) {
        const int32_t answerId = answer.id ? *answer.id : newId(true);
        claim(true, answerId);
        PutRequest put;
        put.table = PageTable::Answers;
        put.id = answerId;
        put.taskOf = taskId;
        put.writer = request.writer;
        put.fields.append({QStringLiteral("Caption"), answer.caption});
        put.fields.append({QStringLiteral("IsRight"), answer.isRight ? QStringLiteral("1") : QStringLiteral("0")});
        put.page = std::move(answer.page);
        putPageInTransaction(FDatabase, FTransaction, FPrefix, put);
        ++FAnswers;
    }
}

void BankWriter::skipped(const QString& what) {
    FSkipped.append(what);
}

// Raises the counters without claiming, because task() claims each Id when its record arrives and
// would refuse one already in the set. With 7 the bank's highest and 12 to come, a record without
// an Id gets 13.
void BankWriter::idsToCome(const std::vector<int32_t>& taskIds, const std::vector<int32_t>& answerIds) {
    for (const int32_t id : taskIds) FNextTaskId = std::max(FNextTaskId, int64_t(id) + 1);
    for (const int32_t id : answerIds) FNextAnswerId = std::max(FNextAnswerId, int64_t(id) + 1);
}

void BankWriter::finish() {
    FTransaction.commit();
}

}  // namespace qel::interchange
