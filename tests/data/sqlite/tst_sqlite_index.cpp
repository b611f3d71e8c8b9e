// The SQLite engine's answers by TaskID: opening a file never changes it (no
// index is added, writable or not); the filter gives the rows SQL gives, from
// the file's own index or from the in-memory lookup, also after edits through
// the store and after changes by another program.

#include "data/RowFilter.h"
#include "data/sqlite/SqliteDatabase.h"
#include "tests/viewer/TestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include "data/DataError.h"

using namespace qel::data;

using namespace qeltest;

namespace {

constexpr int Tasks = 5;
constexpr int AnswersPerTask = 4;

// A file of the users' schema without any index, answers of different tasks
// interleaved so that a task's rows are not one run of rowids.
QString makeDatabase(const QTemporaryDir& dir) {
    const QString file = dir.filePath("bank.sqlite");
    execute(file,
            "CREATE TABLE t_Tasks(Id INTEGER PRIMARY KEY, Caption TEXT, HtmlContCmpr BLOB, "
            "HtmlImgCont BLOB, Score INTEGER)");
    execute(file,
            "CREATE TABLE t_Answers(Id INTEGER PRIMARY KEY, TaskID INTEGER, Caption TEXT, "
            "HtmlContCmpr BLOB, IsRight INTEGER)");
    const QString numbers = QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    execute(file, numbers.arg(Tasks) + "INSERT INTO t_Tasks SELECT i, 'task ' || i, randomblob(40), NULL, 1 FROM n");
    execute(file, numbers.arg(Tasks * AnswersPerTask) +
                      QString("INSERT INTO t_Answers SELECT i, (i - 1) % %1 + 1, 'answer ' || i, randomblob(7 + i), "
                              "i <= %1 FROM n")
                          .arg(Tasks));
    return file;
}

// The answers of each task as the engine's filter gives them.
QVector<QVector<RowKey>> answersByTask(SqliteDatabase& database) {
    const std::unique_ptr<RowStore> answers = database.openTable("t_Answers");
    QVector<QVector<RowKey>> result;
    for (int task = 1; task <= Tasks; ++task)
        result << answers->keys(RowFilter(FieldEquals{"TaskID", task}), std::nullopt, 100);
    return result;
}

QVector<QVector<RowKey>> expectedAnswersByTask() {
    QVector<QVector<RowKey>> result(Tasks);
    for (int i = 0; i < Tasks * AnswersPerTask; ++i) result[i % Tasks] << RowKey(i + 1);
    return result;
}

}  // namespace

class SqliteIndexTest : public QObject {
    Q_OBJECT

private slots:
    void openingLeavesFileAsItWas_data() {
        QTest::addColumn<QString>("existing");  // SQL run on the file before it is opened
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("no index") << "" << false;
        QTest::newRow("no index, read-only file") << "" << true;
        QTest::newRow("one on TaskID") << "CREATE INDEX mine ON t_Answers(TaskID)" << false;
        QTest::newRow("one starting with TaskID") << "CREATE INDEX mine ON t_Answers(TaskID, IsRight)" << false;
        QTest::newRow("TaskID second") << "CREATE INDEX mine ON t_Answers(IsRight, TaskID)" << false;
        QTest::newRow("partial on TaskID") << "CREATE INDEX mine ON t_Answers(TaskID) WHERE IsRight = 1" << false;
    }

    void openingLeavesFileAsItWas() {
        QFETCH(QString, existing);
        QFETCH(bool, readOnly);
        const QTemporaryDir dir;
        const QString file = makeDatabase(dir);
        if (!existing.isEmpty()) execute(file, existing);
        if (readOnly) QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const QByteArray before = fileChecksum(file);
        const QDateTime modified = QFileInfo(file).lastModified();
        QVERIFY(!before.isEmpty());
        {
            SqliteDatabase database(file);
            QCOMPARE(database.openTable("t_Answers")->isReadOnly(), readOnly);
            QCOMPARE(answersByTask(database), expectedAnswersByTask());
        }
        QCOMPARE(fileChecksum(file), before);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
        QVERIFY(!QFile::exists(file + "-journal"));
    }

    // Edits through the store, then changes by another program: every filter
    // gives what SQL gives on the file.
    void lookupKeptRight_data() {
        QTest::addColumn<bool>("indexed");
        QTest::newRow("in-memory lookup") << false;
        QTest::newRow("index in the file") << true;
    }

    void lookupKeptRight() {
        QFETCH(bool, indexed);
        const QTemporaryDir dir;
        const QString file = makeDatabase(dir);
        if (indexed) execute(file, "CREATE INDEX mine ON t_Answers(TaskID)");
        SqliteDatabase database(file);
        const std::unique_ptr<RowStore> answers = database.openTable("t_Answers");
        const auto byTask = [&](int task) {
            return answers->keys(RowFilter(FieldEquals{"TaskID", task}), std::nullopt, 1000);
        };
        const auto truth = [&](int task) {
            QVector<RowKey> keys;
            for (const QVariant& key : query(file, QString("SELECT rowid FROM t_Answers WHERE TaskID = %1 "
                                                           "ORDER BY rowid")
                                                       .arg(task)))
                keys << key.toLongLong();
            return keys;
        };
        const auto check = [&](const char* step) {
            for (int task = 0; task <= Tasks + 2; ++task)
                QVERIFY2(byTask(task) == truth(task), qPrintable(QString("%1, task %2").arg(step).arg(task)));
        };
        check("opened");
        // Batches continue after a key.
        QCOMPARE(answers->keys(RowFilter(FieldEquals{"TaskID", 2}), RowKey(2), 2), (QVector<RowKey>{7, 12}));

        const int fields = answers->fields().size();
        RowValues row(fields);
        row[1] = qlonglong(Tasks + 1);  // TaskID of a new task
        const RowKey added = answers->insertRow(row);
        check("after an insert");
        QCOMPARE(byTask(Tasks + 1), (QVector<RowKey>{added}));

        RowValues moved(fields);
        moved[1] = qlonglong(3);
        QVector<bool> changed(fields, false);
        changed[1] = true;
        answers->updateRow(1, moved, changed);  // answer 1 moves from task 1 to task 3
        check("after a change of TaskID");
        moved[0] = qlonglong(500);
        changed[0] = true;
        QCOMPARE(answers->updateRow(2, moved, changed), RowKey(500));  // a new rowid too
        check("after a change of rowid");
        answers->deleteRow(3);
        check("after a deletion");
        QVERIFY_THROWS_EXCEPTION(DataError, answers->updateRow(3, moved, changed));
        check("after a failed change");

        // Another program changes the file (Refresh reads the filter again).
        execute(file, "UPDATE t_Answers SET TaskID = 2 WHERE TaskID = 4");
        execute(file, "INSERT INTO t_Answers (Id, TaskID) VALUES (900, 1)");
        check("after changes by another program");
        // A trigger: more rows change than the statement's own.
        execute(file,
                "CREATE TRIGGER follow AFTER DELETE ON t_Answers BEGIN "
                "UPDATE t_Answers SET TaskID = 1 WHERE TaskID = 5; END");
        answers->deleteRow(900);
        check("after a deletion with a trigger");
    }

    // The lookup counts values as SQL compares them: 5.0 is 5, text is not.
    void valuesAsSqlComparesThem() {
        const QTemporaryDir dir;
        const QString file = dir.filePath("loose.sqlite");
        execute(file, "CREATE TABLE t_Answers(Id INTEGER, TaskID, HtmlContCmpr BLOB)");
        execute(file,
                "INSERT INTO t_Answers VALUES (1, 5, NULL), (2, 5.0, NULL), (3, '5', NULL), (4, 5.5, NULL), "
                "(5, NULL, NULL), (6, X'05', NULL), (7, 4294967301, NULL)");
        SqliteDatabase database(file);
        const std::unique_ptr<RowStore> answers = database.openTable("t_Answers");
        QCOMPARE(answers->keys(RowFilter(FieldEquals{"TaskID", 5}), std::nullopt, 100), (QVector<RowKey>{1, 2}));
        QCOMPARE(query(file, "SELECT rowid FROM t_Answers WHERE TaskID = 5 ORDER BY rowid"), (QVariantList{1, 2}));
    }
};

QTEST_GUILESS_MAIN(SqliteIndexTest)
#include "tst_sqlite_index.moc"
