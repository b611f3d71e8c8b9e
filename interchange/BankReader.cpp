/*
 * Walks the tasks table in batches of row keys and yields one task at a time, each with its
 * deciphered page and the answers whose task field holds its Id. The position is kept between
 * calls to next() as a batch, an index into it and the last key fetched, so a reader goes through
 * the bank once. Answers are paged in the same way, but start afresh for each task. A row whose Id
 * gives no key raises a shared count and is passed over.
 */
#include "interchange/BankReader.h"

#include "data/DataError.h"
#include "pagewrite/PageRows.h"
#include "taskpages/RowKeyId.h"

using namespace qel::data;

namespace qel::interchange {

namespace {

// A fetch that returns fewer keys than this is the last one, in both loops.
constexpr int BatchRows = 256;

struct Columns {
    int id, caption, content, extra;  // extra: Score of a task, IsRight of an answer; -1 when absent
};

Columns columnsOf(const RowStore& store, const QString& extra) {
    return {requiredColumn(store, IdField), fieldColumn(store, QStringLiteral("Caption")),
            requiredColumn(store, ContentField), fieldColumn(store, extra)};
}

// The row's Id goes into the deciphering with the bytes, so it must be the Id of the row the
// content came from. `stored` is a named variable because the view points into it.
QByteArray deciphered(PageDecipherer& decipherer, int32_t id, const QVariant& content) {
    const QByteArray stored = contentBytes(content);
    const std::string page = decipherer.decipher(id, std::string_view(stored.constData(), size_t(stored.size())));
    return QByteArray(page.data(), qsizetype(page.size()));
}

// An absent column and a null value both give a null string.
QString textOf(const RowValues& row, int column) {
    return column < 0 || row.value(column).isNull() ? QString() : row.value(column).toString();
}

}  // namespace

BankReader::BankReader(Database& database, std::string_view contentKeyPrefix)
    : FTasks(database.openTable(tableName(PageTable::Tasks))),
      FAnswers(database.openTable(tableName(PageTable::Answers))),
      FDecipherer(contentKeyPrefix) {
    // Called for its check alone: answersOf() filters on this field, so its absence shows at
    // construction.
    requiredColumn(*FAnswers, TaskIdField);
}

BankReader::~BankReader() = default;

QVector<AnswerRecord> BankReader::answersOf(int32_t taskId) {
    const Columns columns = columnsOf(*FAnswers, QStringLiteral("IsRight"));
    const RowFilter filter(FieldEquals{TaskIdField, taskId});
    QVector<AnswerRecord> answers;
    std::optional<RowKey> after;
    for (;;) {
        const QVector<RowKey> keys = FAnswers->keys(filter, after, BatchRows);
        for (const RowValues& row : FAnswers->rows(keys)) {
            const taskpages::RowKeyId id = taskpages::rowKeyId(row.value(columns.id));
            if (!id.hasKey()) {
                ++FLeftOut;
                continue;
            }
            AnswerRecord answer;
            answer.id = id.id;
            answer.caption = textOf(row, columns.caption);
            answer.isRight = columns.extra >= 0 && row.value(columns.extra).toLongLong() != 0;
            answer.page = deciphered(FDecipherer, *id.id, row.value(columns.content));
            answers.append(std::move(answer));
        }
        // Compares the keys fetched, not the answers kept, since rows left out would make a full
        // batch look short.
        if (keys.size() < BatchRows) return answers;
        after = keys.last();
    }
}

bool BankReader::next(TaskRecord& task) {
    const Columns columns = columnsOf(*FTasks, QStringLiteral("Score"));
    for (;;) {
        if (FInBatch >= FBatch.size()) {
            if (FEnded) return false;
            FBatch = FTasks->keys(RowFilter(), FLastKey, BatchRows);
            FInBatch = 0;
            // With 600 tasks the fetches give 256, 256 and 88 keys, and the third sets the end.
            // With 512 the third gives none, and the next line returns.
            FEnded = FBatch.size() < BatchRows;
            if (FBatch.isEmpty()) return false;
            FLastKey = FBatch.last();
        }
        const RowValues row = FTasks->rows({FBatch[FInBatch++]}).first();
        const taskpages::RowKeyId id = taskpages::rowKeyId(row.value(columns.id));
        // The answers of a task left out are neither read nor counted.
        if (!id.hasKey()) {
            ++FLeftOut;
            continue;
        }
        // Callers may pass the same record again, so the last task's score and answers must not
        // linger.
        task = TaskRecord();
        task.id = id.id;
        task.caption = textOf(row, columns.caption);
        if (columns.extra >= 0 && !row.value(columns.extra).isNull()) task.score = row.value(columns.extra).toInt();
        task.page = deciphered(FDecipherer, *id.id, row.value(columns.content));
        for (AnswerRecord& answer : answersOf(*id.id)) task.answers.push_back(std::move(answer));
        return true;
    }
}

}  // namespace qel::interchange
