#pragma once
// The rows that hold pages, as the writing commands see them: the tasks and
// answers tables, a row's Id (its key needs a whole number within 32 bits) and
// its stored page, read a batch of rows at a time in table order.

#include "data/RowStore.h"
#include "taskpages/RowKeyId.h"
#include "taskpages/TaskPages.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qel {

enum class PageTable { Tasks, Answers };

QString tableName(PageTable table);
// "task" or "answer", for messages.
QString rowKindName(PageTable table);

using qel::taskpages::ContentField;
using qel::taskpages::IdField;
using qel::taskpages::TaskIdField;

// The column of a field, matched without regard to case; -1 when absent.
int fieldColumn(const qel::data::RowStore& store, const QString& name);
// The same, throwing DataError naming the table and the field when absent.
int requiredColumn(const qel::data::RowStore& store, const QString& name);

// The bytes of a content value (NULL: none).
QByteArray contentBytes(const QVariant& value);

// One stored page and the work done on it.
struct PageRow {
    qel::data::RowKey key = 0;
    taskpages::RowKeyId id;
    QByteArray stored;   // as read
    QByteArray page;     // deciphered
    QByteArray written;  // re-enciphered, when rewriting
};

using VisitBatch = std::function<void(std::vector<PageRow>&)>;

// Reads the table's rows a batch at a time, in table order, and hands each
// batch to `visit`; only the Id and the content are kept. Throws DataError.
// scanBatches() streams the two fields and may not be mixed with writes to the
// table; keyedBatches() reads each batch whole by its keys before handing it
// on, so that `visit` may write to the rows.
void scanBatches(qel::data::RowStore& store, const VisitBatch& visit);
void keyedBatches(qel::data::RowStore& store, const VisitBatch& visit);

}  // namespace qel
