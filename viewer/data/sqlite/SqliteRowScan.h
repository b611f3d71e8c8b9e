#pragma once
// A forward-only pass over an SQLite query through SQLite's own interface:
// values are views of SQLite's row buffers, nothing is allocated per row.

#include "RowScan.h"
#include "SqliteStatements.h"

#include <QString>

#include <memory>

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
