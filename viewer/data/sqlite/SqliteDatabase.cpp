#include "SqliteDatabase.h"

#include "DataError.h"
#include "SqliteNames.h"
#include "SqliteRowStore.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The filter the window sets on every display: answers by their task.
const QString AnswersTable = QStringLiteral("t_Answers");
const QString AnswersTaskField = QStringLiteral("TaskID");
constexpr qint64 MappedBytes = qint64(1) << 32;

QString newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qel-sqlite-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A file nobody may write (no write bit at all) is treated as read-only even by
// a user who could override that, such as root.
bool isReadOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

// The first value of a query's first row; an invalid QVariant when there is none.
QVariant firstValue(QSqlDatabase db, const QString& sql, const QVariantList& bound)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return QVariant();
    for (const QVariant& value : bound)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// Gives the answers table an index on TaskID when no index starts with that
// column, so that a task's answers are found without reading the whole table.
// Files of earlier versions have none. This is done once per file; it reads
// every answer, which takes a few seconds on a million rows. A failure (file
// locked, directory not writable, disk full) leaves the file as it was, and
// filtering then works without the index.
void ensureTaskIndex(QSqlDatabase db, const QString& path)
{
    const QString table = firstValue(db,
                                     QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                    "AND name = ? COLLATE NOCASE"),
                                     {AnswersTable})
                              .toString();
    if (table.isEmpty())
        return;
    const QString column = firstValue(db,
                                      QStringLiteral("SELECT name FROM pragma_table_info(?) "
                                                     "WHERE name = ? COLLATE NOCASE"),
                                      {table, AnswersTaskField})
                               .toString();
    if (column.isEmpty())
        return;
    // A partial index answers only some filters, so it does not count.
    const QVariant existing = firstValue(db,
                                         QStringLiteral("SELECT list.name FROM pragma_index_list(?) AS list, "
                                                        "pragma_index_info(list.name) AS info "
                                                        "WHERE list.partial = 0 AND info.seqno = 0 "
                                                        "AND info.name = ? COLLATE NOCASE"),
                                         {table, column});
    if (existing.isValid())
        return;

    qInfo("Indexing the answers of %s by task, once for this file...", qPrintable(path));
    QElapsedTimer timer;
    timer.start();
    QSqlQuery create(db);
    const QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                            .arg(sqliteQuoted(table + '_' + column), sqliteQuoted(table), sqliteQuoted(column));
    if (!create.exec(sql)) {
        qWarning("Cannot index the answers of %s by task (%s); tasks are shown without the index",
                 qPrintable(path), qPrintable(create.lastError().text()));
        return;
    }
    qInfo("Indexed in %.1f s", double(timer.elapsed()) / 1000);
}

}  // namespace

SqliteDatabase::SqliteDatabase(const QString& path) : FPath(path), FConnectionName(newConnectionName())
{
    FReadOnly = isReadOnlyFile(path);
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
        // Pages are read through a map of the file rather than copied out of
        // it one read call at a time, which halves the cost of reading rows
        // with large pages. SQLite caps the size at what it was built for.
        // The price: an I/O error while reading a mapped page ends the program
        // with a signal instead of an error message.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA mmap_size = %1").arg(MappedBytes));
        if (!FReadOnly)
            ensureTaskIndex(db, path);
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

QStringList SqliteDatabase::tableNames()
{
    QSqlQuery query(QSqlDatabase::database(FConnectionName, false));
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
        throw DataError(QStringLiteral("Cannot list the tables of %1: %2").arg(FPath, query.lastError().text()));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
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
