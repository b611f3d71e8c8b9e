#include "data/sqlite/SqliteStatements.h"

#include "data/DataError.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace qel::data {

namespace {

// SQLite's progress handler: a non-zero answer interrupts the statement.
int stopUnlessWorking(void* working) {
    try {
        return (*static_cast<const std::function<bool()>*>(working))() ? 0 : 1;
    } catch (...) {
        return 1;  // nothing may leave through SQLite's C frames
    }
}

// Virtual machine steps between two calls of the progress handler: many
// times a second, a negligible cost.
constexpr int StepsBetweenCalls = 100000;

}  // namespace

SqliteStatements::SqliteStatements(QSqlDatabase db) {
    // Qt's SQLite driver hands out its sqlite3 handle; the plugin and this
    // program use the same system library.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        FHandle = *static_cast<sqlite3* const*>(handle.data());
    if (!FHandle) throw DataError(QStringLiteral("The SQLite driver gives no connection handle"));
}

SqliteStatements::~SqliteStatements() {
    finalizeAll();
}

sqlite3_stmt* SqliteStatements::acquire(const QString& sql) {
    if (!FHandle) throw DataError(QStringLiteral("The database is closed"));
    Entry& entry = FStatements[sql];
    if (entry.inUse) {
        // Rare (two scans of the same kind at once): a statement of its own.
        sqlite3_stmt* own = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(FHandle, text.constData(), int(text.size()), &own, nullptr) != SQLITE_OK)
            throw DataError(lastError());
        return own;
    }
    if (!entry.statement) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(FHandle, text.constData(), int(text.size()), &entry.statement, nullptr) != SQLITE_OK) {
            FStatements.remove(sql);
            throw DataError(lastError());
        }
    }
    entry.inUse = true;
    return entry.statement;
}

void SqliteStatements::release(sqlite3_stmt* statement) {
    // After finalizeAll() every statement is gone already.
    if (!statement || !FHandle) return;
    for (Entry& entry : FStatements) {
        if (entry.statement == statement) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            entry.inUse = false;
            return;
        }
    }
    sqlite3_finalize(statement);
}

void SqliteStatements::execute(const QString& sql, const std::function<bool()>& working) {
    if (!FHandle) throw DataError(QStringLiteral("The database is closed"));
    if (working)
        sqlite3_progress_handler(FHandle, StepsBetweenCalls, stopUnlessWorking,
                                 const_cast<std::function<bool()>*>(&working));
    const int result = sqlite3_exec(FHandle, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_progress_handler(FHandle, 0, nullptr, nullptr);
    if (result == SQLITE_INTERRUPT) throw DataError(QStringLiteral("stopped before the end"));
    if (result != SQLITE_OK) throw DataError(lastError());
}

QString SqliteStatements::lastError() const {
    return FHandle ? QString::fromUtf8(sqlite3_errmsg(FHandle)) : QStringLiteral("the database is closed");
}

void SqliteStatements::finalizeAll() {
    for (Entry& entry : FStatements) sqlite3_finalize(entry.statement);
    FStatements.clear();
    FHandle = nullptr;
}

}  // namespace qel::data
