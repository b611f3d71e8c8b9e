#include "data/sqlite/SqliteDatabase.h"

#include "data/DataError.h"
#include "data/sqlite/SqliteCatalog.h"
#include "data/sqlite/SqliteNames.h"
#include "data/sqlite/SqliteRowStore.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

namespace qel::data {

namespace {

// Mapped pages count in the process's resident memory as a process monitor
// shows it: a bound keeps a large bank's window at the size of a small one's,
// and the first part of the file (the schema, the tables' upper levels) is
// the part read most.
constexpr qint64 MappedBytes = qint64(128) << 20;

QString newConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("qel-sqlite-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A file nobody may write (no write bit at all) is treated as read-only even by
// a user who could override that, such as root.
bool isReadOnlyFile(const QString& path) {
    const QFileInfo info(path);
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

bool isWalFile(const QString& path) {
    // SQLite reads a file through a "-wal" file whenever the header's read
    // version byte is 2, whatever the write version byte says.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header[19] == 2;
}

// How a read-only file is named to SQLite. Reading a WAL-mode file normally
// creates its "-wal" and "-shm" files beside it, which fails on a read-only
// location and changes the directory elsewhere. Without pending changes in a
// "-wal" file, nothing else can be writing it, so it is read as an immutable
// file: no side files, no locks. With pending changes those must be read, and
// SQLite's ordinary read-only mode does so.
// The name is absolute, so that SQLite never takes a plain name for a URI.
QString readOnlyName(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!isWalFile(path) || QFileInfo(path + QStringLiteral("-wal")).size() > 0) return absolute;
    const QByteArray encoded = QUrl::toPercentEncoding(absolute, "/");
    return QStringLiteral("file:%1?mode=ro&immutable=1").arg(QString::fromLatin1(encoded));
}

}  // namespace

SqliteDatabase::SqliteDatabase(const QString& path) : FPath(path), FConnectionName(newConnectionName()) {
    FReadOnly = isReadOnlyFile(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
        db.setDatabaseName(FReadOnly ? readOnlyName(path) : path);
        if (FReadOnly) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        // Reading the schema makes a damaged or foreign file fail here, not later.
        QString failure;
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) failure = probe.lastError().text();
        }
        if (!failure.isEmpty()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnectionName);
            throw DataError(QStringLiteral("Cannot open the SQLite database %1: %2").arg(path, failure));
        }
        // Pages are read through a map of the file rather than copied out of
        // it one read call at a time, which halves the cost of reading rows
        // with large pages; past the map, pages are read as usual.
        // The price: an I/O error while reading a mapped page ends the program
        // with a signal instead of an error message.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA mmap_size = %1").arg(MappedBytes));
        FStatements = std::make_shared<SqliteStatements>(db);
    }
}

SqliteDatabase::~SqliteDatabase() {
    close();
    QSqlDatabase::removeDatabase(FConnectionName);
}

void SqliteDatabase::close() {
    // SQLite's own statements first: a connection with statements left open
    // cannot close.
    if (FStatements) FStatements->finalizeAll();
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (db.isOpen()) db.close();
}

std::unique_ptr<RowStore> SqliteDatabase::openTable(const QString& name) {
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (!db.isOpen()) throw DataError(QStringLiteral("The database %1 is closed").arg(FPath));
    return std::make_unique<SqliteRowStore>(db, FStatements, name, FPath, FReadOnly);
}

void SqliteDatabase::prepareForBulkReading() {
    // Rows read once gain little from the map, and memory stays bounded
    // whatever the file's size.
    QSqlQuery(QSqlDatabase::database(FConnectionName, false)).exec(QStringLiteral("PRAGMA mmap_size = 0"));
}

QStringList SqliteDatabase::tableNames() {
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    QSqlQuery query(db);
    QStringList names;
    if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")))
        while (query.next()) names << query.value(0).toString();
    return names;
}

IndexState SqliteDatabase::indexOn(const QString& table, const QString& field) {
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    const QString storedTable = sqliteStoredTableName(db, table);
    const QString storedColumn = storedTable.isEmpty() ? QString() : sqliteStoredColumnName(db, storedTable, field);
    if (storedColumn.isEmpty() || !sqliteHasIndexStartingWith(db, storedTable, storedColumn))
        return IndexState::Missing;
    return IndexState::Present;
}

void SqliteDatabase::addIndex(const QString& table, const QString& field, const std::function<bool()>& working) {
    if (FReadOnly) refuseChanges();
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    const QString storedTable = sqliteStoredTableName(db, table);
    if (storedTable.isEmpty())
        throw DataError(QStringLiteral("The SQLite database %1 has no table \"%2\"").arg(FPath, table));
    const QString storedColumn = sqliteStoredColumnName(db, storedTable, field);
    if (storedColumn.isEmpty())
        throw DataError(QStringLiteral("Table \"%1\" of the SQLite database %2 has no field \"%3\"")
                            .arg(storedTable, FPath, field));
    try {
        FStatements->execute(sqliteIndexStatement(storedTable, storedColumn), working);
    } catch (const DataError& e) {
        throw DataError(
            QStringLiteral("Cannot index %1 by %2 in %3: %4").arg(storedTable, storedColumn, FPath, e.text()));
    }
}

void SqliteDatabase::execute(const QString& sql, const char* what) {
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (!db.isOpen()) throw DataError(QStringLiteral("The database %1 is closed").arg(FPath));
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DataError(QStringLiteral("Cannot %1 a transaction on %2: %3")
                            .arg(QLatin1String(what), FPath, query.lastError().text()));
}

void SqliteDatabase::beginTransaction() {
    if (FReadOnly) refuseChanges();
    execute(QStringLiteral("BEGIN IMMEDIATE"), "begin");
}

void SqliteDatabase::commitTransaction() {
    execute(QStringLiteral("COMMIT"), "commit");
}

void SqliteDatabase::rollbackTransaction() {
    execute(QStringLiteral("ROLLBACK"), "roll back");
}

DatabaseEngine SqliteDatabase::engine() {
    DatabaseEngine e;
    e.name = QStringLiteral("SQLite");
    e.recognises = [](const QByteArray& head) { return head.startsWith(QByteArray("SQLite format 3\0", 16)); };
    e.needsPassword = [](const QString&) { return false; };
    e.open = [](const QString& path, const QString&) -> std::unique_ptr<Database> {
        return std::make_unique<SqliteDatabase>(path);
    };
    e.addsIndexes = true;
    return e;
}

}  // namespace qel::data
