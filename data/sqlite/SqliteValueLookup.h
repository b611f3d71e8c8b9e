#pragma once
// SqliteValueLookup: the rows of one table by the integer value of one field,
// held in memory, so that "field = n" (the answers by task) is answered without
// reading the table and without an index in the file: opening a database never
// changes it. Built on first use by one pass over the table.
//
// It stays right after edits: the store tells it of each row it writes, and
// changes it was not told of (another program, a trigger, a write through
// another table of the same connection) are seen from SQLite's change counters
// and make the next query build it afresh.
//
// Inside a write transaction the rows it sees may still be rolled back, which
// the counters do not show (a rollback takes nothing off them). So what it
// learns while the connection holds a write transaction is provisional: the
// next query builds it afresh, within the transaction and after it ends.
// Only the writing commands use transactions, each with a few filtered queries.

#include "data/FieldInfo.h"

#include <QSqlDatabase>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace qel::data {

class SqliteValueLookup {
public:
    // Names are given quoted for SQL; rowid is the name of the table's rowid
    // that none of its columns hides.
    SqliteValueLookup(QSqlDatabase db, QString quotedTable, QString quotedField, QString rowid);

    // Keys of the rows whose field equals value, ascending, each after `after`,
    // at most `limit`. Throws DataError (through fail) when the table cannot be read.
    std::vector<RowKey> keys(qint64 value, std::optional<RowKey> after, int limit);

    // Around every write statement of the store on one row, also one that
    // fails: beforeWrite drops the row's entry, afterWrite takes the row's
    // value again (newKey: the row's key afterwards; none for a deletion or a
    // failure).
    void beforeWrite(std::optional<RowKey> key);
    void afterWrite(std::optional<RowKey> newKey);

private:
    using Entry = std::pair<qint64, RowKey>;  // (value, key), sorted

    struct Stamp {
        qint64 dataVersion = -1;   // changes committed by other connections
        qint64 totalChanges = -1;  // rows changed through this connection
        bool operator==(const Stamp& other) const {
            return dataVersion == other.dataVersion && totalChanges == other.totalChanges;
        }
    };

    Stamp stamp() const;
    bool inWriteTransaction() const;
    // Whether the entries may be used as they are.
    bool current() const;
    void build();
    std::optional<qint64> valueOf(RowKey key) const;
    void remove(RowKey key, qint64 value);

    QSqlDatabase FDb;
    sqlite3* FHandle = nullptr;
    QString FTable;
    QString FField;
    QString FRowid;
    std::vector<Entry> FEntries;
    bool FBuilt = false;
    // Built or kept during a write transaction: it may hold rows rolled back since.
    bool FProvisional = false;
    Stamp FStamp;
    // The write under way: the stamp it started from.
    std::optional<Stamp> FWriteStart;
};

}  // namespace qel::data
