#pragma once
// The embedded engine: an SQLite file through Qt SQL. SQLite files have no
// password. A file the user may not write, or that has no write permission for
// anyone, is opened read-only, and so are its tables; opening it changes nothing
// on the disk (a WAL-mode file gets no "-wal" or "-shm" files), so it can also
// be read from a read-only location.
//
// Opening a file never changes it (no index is added): a filter on a field
// without an index is answered from memory (see SqliteRowStore).

#include "data/Database.h"
#include "data/DatabaseEngine.h"
#include "data/sqlite/SqliteStatements.h"

#include <QSqlDatabase>

#include <memory>

namespace qel::data {

// Whether the file is opened read-only: the user may not write it, or no one
// has write permission (so that even root leaves it alone).
bool isReadOnlyFile(const QString& path);

class SqliteDatabase : public Database {
public:
    // Throws DataError naming the file when it cannot be opened or is not a database.
    explicit SqliteDatabase(const QString& path);
    ~SqliteDatabase() override;

    QString engineName() const override { return QStringLiteral("SQLite"); }
    QString filePath() const override { return FPath; }
    std::unique_ptr<RowStore> openTable(const QString& name) override;
    QStringList tableNames() override;
    void close() override;
    void prepareForBulkReading() override;
    IndexState indexOn(const QString& table, const QString& field) override;
    void addIndex(const QString& table, const QString& field, const std::function<bool()>& working) override;
    // BEGIN IMMEDIATE: the file is reserved for this connection's writes from
    // the start, so that no other writer can change rows between reading them
    // and writing them back. Refused on a read-only file.
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

    static DatabaseEngine engine();

private:
    void execute(const QString& sql, const char* what);

    QString FPath;
    QString FConnectionName;
    bool FReadOnly = false;
    std::shared_ptr<SqliteStatements> FStatements;
};

}  // namespace qel::data
