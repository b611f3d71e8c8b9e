#include "SqliteDatabase.h"

#include "DataError.h"
#include "SqliteRowStore.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qel-sqlite-%1").arg(counter.fetchAndAddRelaxed(1));
}

}  // namespace

SqliteDatabase::SqliteDatabase(const QString& path) : FPath(path), FConnectionName(newConnectionName())
{
    FReadOnly = !QFileInfo(path).isWritable();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
        db.setDatabaseName(path);
        if (FReadOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // Reading the schema makes a damaged or foreign file fail here, not later.
        QString failure;
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure = probe.lastError().text();
        }
        if (!failure.isEmpty()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnectionName);
            throw DataError(QStringLiteral("Cannot open the SQLite database %1: %2").arg(path, failure));
        }
    }
}

SqliteDatabase::~SqliteDatabase()
{
    close();
    QSqlDatabase::removeDatabase(FConnectionName);
}

void SqliteDatabase::close()
{
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (db.isOpen())
        db.close();
}

std::unique_ptr<RowStore> SqliteDatabase::openTable(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (!db.isOpen())
        throw DataError(QStringLiteral("The database %1 is closed").arg(FPath));
    return std::make_unique<SqliteRowStore>(db, name, FPath, FReadOnly);
}

DatabaseEngine SqliteDatabase::engine()
{
    DatabaseEngine e;
    e.name = QStringLiteral("SQLite");
    e.recognises = [](const QByteArray& head) { return head.startsWith(QByteArray("SQLite format 3\0", 16)); };
    e.needsPassword = [](const QString&) { return false; };
    e.open = [](const QString& path, const QString&) -> std::unique_ptr<Database> {
        return std::make_unique<SqliteDatabase>(path);
    };
    return e;
}
