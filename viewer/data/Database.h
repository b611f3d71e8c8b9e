#pragma once
// Database: an open database file of some engine, the source of its tables.

#include "RowStore.h"

#include <QStringList>

#include <memory>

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
};
