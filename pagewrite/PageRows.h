#pragma once
// The rows that hold pages, as the writing commands see them: the tasks and
// answers tables, a row's Id (its key needs a whole number within 32 bits) and
// its stored page, read a batch of rows at a time in table order.

#include "RowStore.h"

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

inline const QString IdField = QStringLiteral("Id");
inline const QString TaskIdField = QStringLiteral("TaskID");
inline const QString ContentField = QStringLiteral("HtmlContCmpr");

// The column of a field, matched without regard to case; -1 when absent.
int fieldColumn(const RowStore& store, const QString& name);
// The same, throwing DataError naming the table and the field when absent.
int requiredColumn(const RowStore& store, const QString& name);

// The Id a row's key is made from, or why there is none ("its Id is NULL").
struct RowId {
    std::optional<int32_t> id;
    QString reason;
};
RowId rowId(const QVariant& value);

// The bytes of a content value (NULL: none).
QByteArray contentBytes(const QVariant& value);

// One stored page and the work done on it.
struct PageRow {
    RowKey key = 0;
    RowId id;
    QByteArray stored;   // as read
    QByteArray page;     // deciphered
    QByteArray written;  // re-enciphered, when rewriting
    bool looksLikeText = true;
};

// Reads the table's rows a batch at a time (at most `batchRows` rows), in
// table order, and hands each batch to `visit`. Only the Id and content are
// kept. Throws DataError.
void forEachBatch(RowStore& store, int batchRows, const std::function<void(std::vector<PageRow>&)>& visit);

// The number of rows in the table.
int64_t countRows(RowStore& store);

}  // namespace qel
