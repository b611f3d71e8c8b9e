#pragma once
// Database: an open database file of some engine, the source of its tables.

#include "data/DataError.h"
#include "data/RowStore.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace qel::data {

// Whether a table has an index that answers "field = n" filters.
enum class IndexState {
    Unknown,  // the engine cannot tell
    Missing,
    Present,
};

class Database {
public:
    virtual ~Database() = default;

    // For messages: "SQLite", ...
    virtual QString engineName() const = 0;
    virtual QString filePath() const = 0;

    // The table of that name; throws DataError naming the table and the file
    // when there is none. The store must not outlive the Database.
    virtual std::unique_ptr<RowStore> openTable(const QString& name) = 0;
    // The names of the database's own tables (no system tables), for tools
    // that copy or list a whole database.
    virtual QStringList tableNames() = 0;

    // Ends the connection. Stores opened from it may only be destroyed afterwards.
    virtual void close() = 0;

    // Reading many rows once each (RowStore::scan over whole tables): the
    // engine may drop what helps a window's repeated reads but holds memory in
    // proportion to the file (SQLite: its map of the file, whose pages would
    // all stay in the process's resident memory).
    virtual void prepareForBulkReading() {}

    // For a summary of the file: whether a table has an index on a field.
    virtual IndexState indexOn(const QString& table, const QString& field) {
        Q_UNUSED(table);
        Q_UNUSED(field);
        return IndexState::Unknown;
    }

    // Gives a table a persistent index whose first column is the field, so
    // that filters on it read only the rows they need. Call it inside a
    // transaction. `working` is called now and then while the index is built
    // (it must not throw); when it returns false the work stops with a
    // DataError. Throws DataError naming the database and the reason; engines
    // without such indexes refuse (DatabaseEngine::addsIndexes).
    virtual void addIndex(const QString& table, const QString& field, const std::function<bool()>& working) {
        Q_UNUSED(working);
        throw DataError(
            QStringLiteral("The %1 database %2 takes no index on %3.%4").arg(engineName(), filePath(), table, field));
    }

    // All-or-nothing writes. Changes made through the stores between
    // beginTransaction() and commitTransaction() are kept together or not at
    // all: rollbackTransaction(), or the connection ending without a commit
    // (the program killed included), leaves the data as it was. Transactions do
    // not nest. Each throws DataError naming the database on failure; a failed
    // commit leaves the transaction open, to be rolled back. An engine that
    // cannot write refuses at the start. Transaction.h holds the scoped form.
    virtual void beginTransaction() { refuseChanges(); }
    virtual void commitTransaction() { refuseChanges(); }
    virtual void rollbackTransaction() { refuseChanges(); }
    // One state for a reader of many statements (both tables, many batches):
    // on a server, what others commit meanwhile stays out of sight until
    // endReadTransaction(). The default does nothing (an engine in the process
    // whose readers already see one state). ReadTransaction in Transaction.h
    // is the scoped form.
    virtual void beginReadTransaction() {}
    virtual void endReadTransaction() {}

protected:
    [[noreturn]] void refuseChanges() const {
        throw DataError(
            QStringLiteral("The %1 database %2 is read-only: it cannot be changed").arg(engineName(), filePath()));
    }
};

}  // namespace qel::data
