// SQLite files that could fool the engine: tables whose own columns hide the
// rowid, and WAL-mode files that may not be written (no write permission, a
// read-only mount). Read-only files are read without changing anything on disk.

#include "data/DataError.h"
#include "data/RowFilter.h"
#include "data/sqlite/SqliteDatabase.h"
#include "tests/viewer/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace qel::data;

using namespace qeltest;

namespace {

// Every file of a directory with a hash of its content.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    QMap<QString, QByteArray> result;
    const QDir d(dir);
    for (const QString& name : d.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(d.filePath(name));
        result.insert(name, file.open(QIODevice::ReadOnly)
                                ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                : QByteArray("unreadable"));
    }
    return result;
}

// A WAL-mode file with three tasks and their answers, all changes checkpointed
// (no "-wal" or "-shm" left once the connection is closed).
QString makeWalDatabase(const QString& dir) {
    const QString file = dir + "/wal.sqlite";
    execute(file, "PRAGMA journal_mode=WAL");
    execute(file, "CREATE TABLE t_Tasks(Id INTEGER PRIMARY KEY, Caption TEXT, HtmlContCmpr BLOB, HtmlImgCont BLOB)");
    execute(file, "CREATE TABLE t_Answers(Id INTEGER PRIMARY KEY, TaskID INTEGER, HtmlContCmpr BLOB)");
    execute(file,
            "INSERT INTO t_Tasks VALUES (1, 'one', x'01', NULL), (2, 'two', x'02', NULL), (3, 'three', x'03', NULL)");
    execute(file, "INSERT INTO t_Answers VALUES (1, 1, x'11'), (2, 2, x'21'), (3, 1, x'12'), (4, 3, x'31')");
    return file;
}

// The Caption field of every row, in table order.
QStringList captions(RowStore& store) {
    int caption = 0;
    while (caption < store.fields().size() && store.fields()[caption].name != "Caption") ++caption;
    QStringList result;
    for (const RowValues& row : store.rows(store.keys(RowFilter(), std::nullopt, 100)))
        result << row.value(caption).toString();
    return result;
}

// What the window reads: both tables, the answers through the task filter.
void checkWalContents(SqliteDatabase& database) {
    const std::unique_ptr<RowStore> tasks = database.openTable("t_Tasks");
    const std::unique_ptr<RowStore> answers = database.openTable("t_Answers");
    QVERIFY(tasks->isReadOnly());
    QCOMPARE(captions(*tasks), QStringList({"one", "two", "three"}));
    QCOMPARE(answers->keys(RowFilter(FieldEquals{"TaskID", 1}), std::nullopt, 100), QVector<RowKey>({1, 3}));
}

}  // namespace

class SqliteHostileTest : public QObject {
    Q_OBJECT

private slots:
    // Each table has rows whose own "rowid"-like columns all hold 3, so reading
    // by such a column would give the third row three times.
    void columnsNamedLikeTheRowid_data() {
        QTest::addColumn<QString>("columns");
        QTest::newRow("rowid") << "rowid INTEGER";
        QTest::newRow("ROWID in capitals, text") << "ROWID TEXT";
        QTest::newRow("rowid and _rowid_") << "rowid INTEGER, _rowid_ INTEGER";
        QTest::newRow("_rowid_ and oid") << "_rowid_ INTEGER, oid INTEGER";
    }

    void columnsNamedLikeTheRowid() {
        QFETCH(QString, columns);
        const QTemporaryDir dir;
        const QString file = dir.filePath("rowid.sqlite");
        execute(file, QString("CREATE TABLE t_Tasks(Caption TEXT, TaskID INTEGER, %1)").arg(columns));
        const int extra = columns.count(',') + 1;
        const QString threes = QStringList(extra, "3").join(',');
        for (const char* caption : {"task 1", "task 2", "task 3", "task 4"})
            execute(file, QString("INSERT INTO t_Tasks VALUES ('%1', %2, %3)")
                              .arg(caption)
                              .arg(QString(caption).endsWith('2') ? 7 : 5)
                              .arg(threes));

        SqliteDatabase database(file);
        const std::unique_ptr<RowStore> tasks = database.openTable("t_Tasks");
        QCOMPARE(captions(*tasks), QStringList({"task 1", "task 2", "task 3", "task 4"}));
        QCOMPARE(tasks->keys(RowFilter(FieldEquals{"TaskID", 5}), std::nullopt, 100), QVector<RowKey>({1, 3, 4}));
        QCOMPARE(tasks->keys(RowFilter(), RowKey(2), 100), QVector<RowKey>({3, 4}));
        // The row's own column keeps its value.
        QCOMPARE(tasks->rows({2}).value(0).value(2).toString(), QString("3"));

        RowValues changed = tasks->rows({2}).value(0);
        changed[0] = QString("second");
        QCOMPARE(tasks->updateRow(2, changed, {true, false, false}), RowKey(2));
        tasks->deleteRow(4);
        QCOMPARE(captions(*tasks), QStringList({"task 1", "second", "task 3"}));
    }

    void everyRowidNameTakenIsRefused() {
        const QTemporaryDir dir;
        const QString file = dir.filePath("rowid.sqlite");
        execute(file, "CREATE TABLE t_Tasks(Id INTEGER, rowid INTEGER, _ROWID_ INTEGER, Oid TEXT)");
        execute(file, "INSERT INTO t_Tasks VALUES (1, 3, 3, 3), (2, 3, 3, 3)");
        SqliteDatabase database(file);
        const QString message = thrownMessage<DataError>([&] { database.openTable("t_Tasks"); });
        QVERIFY2(message.contains("t_Tasks") && message.contains("rowid") && message.contains("oid"),
                 qPrintable(message));
    }

    // A WAL-mode file without write permission is read without creating its
    // "-wal" and "-shm" files or changing anything else in its directory. The
    // header's read version byte alone makes SQLite use the "-wal" file, so a
    // file whose write version byte says otherwise is WAL-mode all the same.
    void readOnlyWalFileChangesNothing_data() {
        QTest::addColumn<char>("writeVersion");
        QTest::newRow("WAL write version") << char(2);
        QTest::newRow("legacy write version") << char(1);
    }

    void readOnlyWalFileChangesNothing() {
        QFETCH(char, writeVersion);
        const QTemporaryDir dir;
        const QString file = makeWalDatabase(dir.path());
        {
            QFile header(file);
            QVERIFY(header.open(QIODevice::ReadWrite) && header.seek(18));
            QVERIFY(header.write(&writeVersion, 1) == 1);
        }
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const auto before = snapshot(dir.path());
        QCOMPARE(before.keys(), QStringList({"wal.sqlite"}));
        {
            SqliteDatabase database(file);
            checkWalContents(database);
            QCOMPARE(snapshot(dir.path()), before);
        }
        QCOMPARE(snapshot(dir.path()), before);
    }

    // Changes still waiting in the "-wal" file are part of the database: a
    // read-only file with one shows them.
    void readOnlyWalFileWithPendingChanges() {
        const QTemporaryDir dir;
        const QString file = makeWalDatabase(dir.path());
        const QTemporaryDir copyDir;
        const QString copy = copyDir.filePath("wal.sqlite");
        {
            QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", "writer");
            writer.setDatabaseName(file);
            QVERIFY(writer.open());
            QSqlQuery q(writer);
            QVERIFY(q.exec("PRAGMA wal_autocheckpoint = 0"));
            QVERIFY2(q.exec("UPDATE t_Tasks SET Caption = 'three, changed' WHERE Id = 3"),
                     qPrintable(q.lastError().text()));
            QVERIFY(QFile::copy(file, copy));
            QVERIFY(QFile::copy(file + "-wal", copy + "-wal"));
            q.finish();
            writer.close();
        }
        QSqlDatabase::removeDatabase("writer");
        QVERIFY(QFileInfo(copy + "-wal").size() > 0);
        QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

        SqliteDatabase database(copy);
        const std::unique_ptr<RowStore> tasks = database.openTable("t_Tasks");
        QCOMPARE(captions(*tasks), QStringList({"one", "two", "three, changed"}));
    }

    // On a read-only mount (made in a mount namespace of this process; needs
    // root) nothing can be created beside the file.
    void walFileOnReadOnlyMount() {
        const QTemporaryDir dir;
        const QString file = makeWalDatabase(dir.path());
        const QByteArray path = QFile::encodeName(dir.path());
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("needs root and a mount namespace of its own");
        QVERIFY(mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0);
        const bool remounted =
            mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        const auto before = snapshot(dir.path());
        QString failure;
        if (remounted) {
            try {
                SqliteDatabase database(file);
                checkWalContents(database);
            } catch (const DataError& error) {
                failure = error.text();
            }
        }
        const QMap<QString, QByteArray> after = snapshot(dir.path());
        QVERIFY(umount(path.constData()) == 0);
        QVERIFY(remounted);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(SqliteHostileTest)
#include "tst_sqlite_hostile.moc"
