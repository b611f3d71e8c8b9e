/*
 * Deletes a task or an answer found by its Id, each deletion inside one transaction that is
 * committed last. The Id is first resolved to exactly one row key, and the row is then deleted by
 * that key. Whatever is refused on the way is thrown before commit(), which is what keeps a
 * deletion all or nothing.
 */
#include "pagewrite/DeleteRows.h"

#include "data/DataError.h"
#include "data/Transaction.h"
#include "pagewrite/PageRows.h"

#include <memory>

using namespace qel::data;

namespace qel {

namespace {

// Reads the keys 1000 at a time, each request continuing after the last key gathered so far. A
// batch shorter than 1000 ends the loop: 2500 matches come as 1000, 1000 and 500, while exactly
// 2000 take a third, empty batch.
QVector<RowKey> keysWhere(RowStore& store, const QString& field, int32_t value) {
    requiredColumn(store, field);
    const RowFilter filter(FieldEquals{field, value});
    QVector<RowKey> all;
    for (;;) {
        const QVector<RowKey> batch =
            store.keys(filter, all.isEmpty() ? std::nullopt : std::optional(all.last()), 1000);
        all += batch;
        if (batch.size() < 1000) return all;
    }
}

// Throws on no match as well as on several, so the callers never delete a row picked arbitrarily
// among duplicates.
RowKey onlyRowWithId(RowStore& store, PageTable table, int32_t id) {
    const QVector<RowKey> keys = keysWhere(store, IdField, id);
    if (keys.isEmpty())
        throw DataError(QStringLiteral("There is no %1 with Id %2 in \"%3\"; nothing was deleted")
                            .arg(rowKindName(table))
                            .arg(id)
                            .arg(store.name()));
    if (keys.size() > 1)
        throw DataError(QStringLiteral("The table \"%1\" has several rows with Id %2; nothing was deleted")
                            .arg(store.name())
                            .arg(id));
    return keys.first();
}

}  // namespace

int deleteTask(Database& database, int32_t id, bool withAnswers) {
    std::unique_ptr<RowStore> tasks = database.openTable(tableName(PageTable::Tasks));
    std::unique_ptr<RowStore> answers = database.openTable(tableName(PageTable::Answers));
    tasks->requireWriteAccess(database, {QStringLiteral("SELECT"), QStringLiteral("DELETE")},
                              QStringLiteral("qel delete"));
    Transaction transaction(database);
    const RowKey task = onlyRowWithId(*tasks, PageTable::Tasks, id);
    const QVector<RowKey> itsAnswers = keysWhere(*answers, TaskIdField, id);
    if (!itsAnswers.isEmpty() && !withAnswers)
        throw DataError(QStringLiteral("The task with Id %1 has %2 answer(s); give --with-answers to delete them with "
                                       "it. Nothing was deleted")
                            .arg(id)
                            .arg(itsAnswers.size()));
    // The DELETE right on the answers is asked for only when there are answers to delete; a task
    // without any needs rights on its own table alone.
    if (!itsAnswers.isEmpty())
        answers->requireWriteAccess(database, {QStringLiteral("DELETE")}, QStringLiteral("qel delete"));
    // Answers go before their task, so that a foreign key from answers to tasks, where the
    // database has one, does not refuse the deletion.
    for (const RowKey key : itsAnswers) answers->deleteRow(key);
    tasks->deleteRow(task);
    transaction.commit();
    return int(itsAnswers.size());
}

void deleteAnswer(Database& database, int32_t id) {
    std::unique_ptr<RowStore> answers = database.openTable(tableName(PageTable::Answers));
    answers->requireWriteAccess(database, {QStringLiteral("SELECT"), QStringLiteral("DELETE")},
                                QStringLiteral("qel delete"));
    Transaction transaction(database);
    answers->deleteRow(onlyRowWithId(*answers, PageTable::Answers, id));
    transaction.commit();
}

}  // namespace qel
