#pragma once
// Prepared statements of SQLite's own interface on a Qt SQL connection, for
// the bulk reads (RowStore::scan) that Qt SQL would serve one allocated value
// at a time. They are kept for reuse, because a scan per task prepares the
// same statement again and again, and all finalised when the database closes,
// before Qt closes the connection.

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace qel::data {

class SqliteStatements {
public:
    explicit SqliteStatements(QSqlDatabase db);
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements&) = delete;
    SqliteStatements& operator=(const SqliteStatements&) = delete;

    // A reset statement for `sql`, for one user at a time: hand it back with
    // release(). Throws DataError with SQLite's reason (or when closed).
    sqlite3_stmt* acquire(const QString& sql);
    void release(sqlite3_stmt* statement);
    // Runs SQL text to its end, calling `working` now and then; when it
    // returns false the work stops. Throws DataError with SQLite's reason.
    void execute(const QString& sql, const std::function<bool()>& working);
    // The connection's last error text.
    QString lastError() const;

    void finalizeAll();

private:
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    sqlite3* FHandle = nullptr;
    QHash<QString, Entry> FStatements;
};

}  // namespace qel::data
