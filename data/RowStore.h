#pragma once
// RowStore: one open table as an engine offers it. This is what an engine
// implements for each table; the cursor, the end flag, the edit buffer, caching
// and the notifications for the grids are done once, above it, by Table.
//
// Rows are addressed by RowKey (see FieldInfo.h). Every call may throw DataError
// naming the table (and the field, where one is at fault).

#include "data/FieldInfo.h"
#include "data/RowFilter.h"
#include "data/RowScan.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace qel::data {

class Database;

class RowStore {
public:
    virtual ~RowStore() = default;

    virtual QString name() const = 0;
    // The table's fields in the table's own order.
    virtual const QVector<FieldInfo>& fields() const = 0;
    // A read-only store is never asked to insert, update or delete.
    virtual bool isReadOnly() const = 0;

    // Up to `limit` keys of the rows that pass `filter`, in table order, each
    // greater than `after` (from the first row when `after` is empty). Fewer
    // than `limit` keys means there are no more. The filter's field exists (Table
    // checks it). An engine should answer this without visiting the rows that do
    // not pass the filter, and without reading rows beyond the ones returned.
    virtual QVector<RowKey> keys(const RowFilter& filter, std::optional<RowKey> after, int limit) = 0;

    // The values of the rows with these keys, in the same order. A key with no
    // row (deleted meanwhile) throws DataError.
    virtual QVector<RowValues> rows(const QVector<RowKey>& keys) = 0;
    // The same for a window that keeps reading a table others change: the rows
    // that still exist, by key; a row deleted meanwhile is simply absent. The
    // default reads rows(), for engines whose rows cannot go (a snapshot);
    // engines that others may write override it.
    virtual QHash<RowKey, RowValues> existingRows(const QVector<RowKey>& keys);

    // Editing. `values` holds every field in field order; a null value means
    // NULL (for an inserted row: let the engine choose, e.g. a new rowid).
    // Returns the new row's key.
    virtual RowKey insertRow(const RowValues& values) = 0;
    // Writes the fields whose `changed` flag is set. Returns the row's key
    // afterwards (it differs only when the engine's key is itself a field that
    // was changed, e.g. an SQLite INTEGER PRIMARY KEY).
    virtual RowKey updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) = 0;
    virtual void deleteRow(RowKey key) = 0;

    // Bulk reading. The fields at these columns of every row that passes
    // `filter`, in table order. The default reads through keys() and rows() in
    // batches; an engine that can stream rows more cheaply overrides it.
    virtual std::unique_ptr<RowScan> scan(const QVector<int>& columns, const RowFilter& filter);
    // The number of rows in the table. The default counts the keys.
    virtual int64_t rowCount();
    // The same, for a row whose values were `asRead` when the user began to
    // change it. An engine that others may write at the same time refuses, with
    // a DataError saying so, a row that no longer holds those values or no
    // longer exists; the others ignore `asRead`.
    virtual RowKey updateRowAsRead(RowKey key, const RowValues& asRead, const RowValues& values,
                                   const QVector<bool>& changed) {
        (void)asRead;
        return updateRow(key, values, changed);
    }
    virtual void deleteRowAsRead(RowKey key, const RowValues& asRead) {
        (void)asRead;
        deleteRow(key);
    }

    // What the commands that write pages (qel put, qel rekey) ask beyond a
    // window's edits. The defaults suit an engine in the same process whose
    // transaction keeps other writers out (SQLite); a server's engine overrides
    // them.

    // Throws DataError, naming the database and what is lacking, unless
    // `command` (as the user typed it: "qel put") may change the table with
    // these SQL table rights ("SELECT", "INSERT", "UPDATE"); asked before
    // anything is read for the change. The default refuses a read-only store
    // (`database` is the one the store was opened from, for the message).
    virtual void requireWriteAccess(const Database& database, const QStringList& rights, const QString& command);
    // In the open transaction: no other session changes the table until it
    // ends, so that a change made meanwhile is neither overwritten nor left
    // behind. The default does nothing.
    virtual void holdOffOtherWriters() {}
    // In the open transaction: sets the field at `column` of many rows (keys
    // distinct) to these bytes, as updateRow() would one row at a time, which
    // the default does. Throws DataError when a row cannot be written.
    virtual void writeColumn(int column, const QVector<RowKey>& keys, const QVector<QByteArray>& values);

protected:
    // rows() for an engine that others may write: existingRows() in the keys'
    // order; a deleted row is reported through `fail`, which throws the
    // engine's DataError for this reason.
    QVector<RowValues> rowsInKeyOrder(const QVector<RowKey>& keys,
                                      const std::function<void(const QString& reason)>& fail);
};

}  // namespace qel::data
