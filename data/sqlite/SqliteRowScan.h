#pragma once
// A forward-only pass over an SQLite query through SQLite's own interface:
// values are views of SQLite's row buffers, nothing is allocated per row.

#include "data/RowScan.h"
#include "data/sqlite/SqliteStatements.h"

#include <QString>

#include <memory>

namespace qel::data {

// One column of the statement's current row as a view of SQLite's buffers,
// valid until the statement steps again.
ValueView sqliteColumnView(sqlite3_stmt* statement, int column);

class SqliteRowScan : public RowScan {
public:
    // Takes the statement (bound, not yet stepped) and hands it back when done.
    SqliteRowScan(std::shared_ptr<SqliteStatements> statements, sqlite3_stmt* statement, QString what);
    ~SqliteRowScan() override;

    bool next() override;
    ValueView value(int i) const override;

private:
    std::shared_ptr<SqliteStatements> FStatements;
    sqlite3_stmt* FStatement;
    QString FWhat;  // for messages: the table and the file
    bool FDone = false;
};

}  // namespace qel::data
