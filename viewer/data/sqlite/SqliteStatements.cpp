/*
 * Keeps the prepared statements of one connection by their SQL text, so that a query run again
 * need not be prepared again. acquire() lends a statement out and release() takes it back, ready
 * for the next user. finalizeAll() ends the kept statements and drops the handle, after which
 * acquire() throws and release() does nothing.
 */
#include "SqliteStatements.h"

#include "DataError.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

SqliteStatements::SqliteStatements(QSqlDatabase db)
{
    // Qt's SQLite driver hands out its sqlite3 handle; the plugin and this
    // program use the same system library.
    const QVariant handle = db.driver()->handle();
    // The type name is checked first, since another driver's handle would be read as the wrong
    // pointer type. data() points at the stored pointer, hence the extra dereference.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        FHandle = *static_cast<sqlite3* const*>(handle.data());
    if (!FHandle)
        throw DataError(QStringLiteral("The SQLite driver gives no connection handle"));
}

SqliteStatements::~SqliteStatements() { finalizeAll(); }

sqlite3_stmt* SqliteStatements::acquire(const QString& sql)
{
    if (!FHandle)
        throw DataError(QStringLiteral("The database is closed"));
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
        if (sqlite3_prepare_v2(FHandle, text.constData(), int(text.size()), &entry.statement, nullptr) !=
            SQLITE_OK) {
            FStatements.remove(sql);
            throw DataError(lastError());
        }
    }
    entry.inUse = true;
    return entry.statement;
}

void SqliteStatements::release(sqlite3_stmt* statement)
{
    // After finalizeAll() every statement is gone already.
    if (!statement || !FHandle)
        return;
    for (Entry& entry : FStatements) {
        if (entry.statement == statement) {
            // Bindings survive a reset, so without the second call the next user of this SQL would
            // start with the old values.
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            entry.inUse = false;
            return;
        }
    }
    // Not among the kept entries, so it is one of the extra statements acquire() prepared for an
    // SQL text already in use.
    sqlite3_finalize(statement);
}

QString SqliteStatements::lastError() const
{
    return FHandle ? QString::fromUtf8(sqlite3_errmsg(FHandle)) : QStringLiteral("the database is closed");
}

void SqliteStatements::finalizeAll()
{
    for (Entry& entry : FStatements)
        sqlite3_finalize(entry.statement);
    FStatements.clear();
    FHandle = nullptr;
}
