#pragma once
// The embedded engine: an SQLite file through Qt SQL. SQLite files have no
// password. A file the user may not write, or that has no write permission for
// anyone, is opened read-only, and so are its tables.
//
// Opening a writable file gives "t_Answers" an index on "TaskID" when no index
// starts with that field, so that showing a task does not read every answer.
// A read-only file is never changed: its answers are filtered without one.

#include "Database.h"
#include "DatabaseEngine.h"

#include <QSqlDatabase>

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

    static DatabaseEngine engine();

private:
    QString FPath;
    QString FConnectionName;
    bool FReadOnly = false;
};
