// The SQLite engine's index on the answers' TaskID: made once when a writable
// file has no index starting with that field, never on a read-only file, and
// filtering gives the same rows either way.

#include "RowFilter.h"
#include "TestSupport.h"
#include "sqlite/SqliteDatabase.h"

#include <QCryptographicHash>
#include <QFile>

using namespace testing;

namespace {

constexpr int Tasks = 5;
constexpr int AnswersPerTask = 4;

// A file of the users' schema without any index, answers of different tasks
// interleaved so that a task's rows are not one run of rowids.
QString makeDatabase(const QTemporaryDir& dir)
{
    const QString file = dir.filePath("bank.sqlite");
    execute(file, "CREATE TABLE t_Tasks(Id INTEGER PRIMARY KEY, Caption TEXT, HtmlContCmpr BLOB, "
                  "HtmlImgCont BLOB, Score INTEGER)");
    execute(file, "CREATE TABLE t_Answers(Id INTEGER PRIMARY KEY, TaskID INTEGER, Caption TEXT, "
                  "HtmlContCmpr BLOB, IsRight INTEGER)");
    const QString numbers = QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    execute(file, numbers.arg(Tasks) + "INSERT INTO t_Tasks SELECT i, 'task ' || i, randomblob(40), NULL, 1 FROM n");
    execute(file, numbers.arg(Tasks * AnswersPerTask) +
                      QString("INSERT INTO t_Answers SELECT i, (i - 1) % %1 + 1, 'answer ' || i, randomblob(7 + i), "
                              "i <= %1 FROM n")
                          .arg(Tasks));
    return file;
}

// Every value of every row of both tables, as text.
QVariantList contents(const QString& file)
{
    return query(file, "SELECT quote(Id) || quote(TaskID) || quote(Caption) || quote(HtmlContCmpr) || quote(IsRight) "
                       "FROM t_Answers ORDER BY rowid") +
           query(file, "SELECT quote(Id) || quote(Caption) || quote(HtmlContCmpr) || quote(HtmlImgCont) || "
                       "quote(Score) FROM t_Tasks ORDER BY rowid");
}

QVariantList indexes(const QString& file, const QString& table)
{
    return query(file, QString("SELECT name FROM pragma_index_list('%1') ORDER BY name").arg(table));
}

// Non-partial indexes of t_Answers whose first column is TaskID.
int taskIndexes(const QString& file)
{
    return query(file, "SELECT count(*) FROM pragma_index_list('t_Answers') AS list, "
                       "pragma_index_info(list.name) AS info "
                       "WHERE list.partial = 0 AND info.seqno = 0 AND info.name = 'TaskID' COLLATE NOCASE")
        .value(0)
        .toInt();
}

QByteArray checksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The answers of each task as the engine's filter gives them.
QVector<QVector<RowKey>> answersByTask(SqliteDatabase& database)
{
    const std::unique_ptr<RowStore> answers = database.openTable("t_Answers");
    QVector<QVector<RowKey>> result;
    for (int task = 1; task <= Tasks; ++task)
        result << answers->keys(RowFilter(FieldEquals{"TaskID", task}), std::nullopt, 100);
    return result;
}

QVector<QVector<RowKey>> expectedAnswersByTask()
{
    QVector<QVector<RowKey>> result(Tasks);
    for (int i = 0; i < Tasks * AnswersPerTask; ++i)
        result[i % Tasks] << RowKey(i + 1);
    return result;
}

}  // namespace

class SqliteIndexTest : public QObject {
    Q_OBJECT

private slots:
    void writableFile_data()
    {
        QTest::addColumn<QString>("existing");  // SQL run on the file before it is opened
        QTest::addColumn<int>("indexesAfter");  // on t_Answers
        QTest::newRow("no index") << "" << 1;
        QTest::newRow("one on TaskID") << "CREATE INDEX mine ON t_Answers(TaskID)" << 1;
        QTest::newRow("one starting with TaskID") << "CREATE INDEX mine ON t_Answers(TaskID, IsRight)" << 1;
        QTest::newRow("field spelt in lower case") << "CREATE INDEX mine ON t_Answers(taskid)" << 1;
        QTest::newRow("TaskID second") << "CREATE INDEX mine ON t_Answers(IsRight, TaskID)" << 2;
        QTest::newRow("partial on TaskID") << "CREATE INDEX mine ON t_Answers(TaskID) WHERE IsRight = 1" << 2;
        QTest::newRow("tasks table indexed") << "CREATE INDEX mine ON t_Tasks(Score)" << 1;
    }

    void writableFile()
    {
        QFETCH(QString, existing);
        QFETCH(int, indexesAfter);
        const QTemporaryDir dir;
        const QString file = makeDatabase(dir);
        if (!existing.isEmpty())
            execute(file, existing);
        const QVariantList rowsBefore = contents(file);
        const QVariantList taskIndexesBefore = indexes(file, "t_Tasks");

        for (int open = 0; open < 2; ++open) {  // the second open finds what the first made
            SqliteDatabase database(file);
            QCOMPARE(answersByTask(database), expectedAnswersByTask());
            database.close();
            QCOMPARE(indexes(file, "t_Answers").size(), indexesAfter);
            QCOMPARE(taskIndexes(file), 1);
        }
        QCOMPARE(indexes(file, "t_Tasks"), taskIndexesBefore);
        QCOMPARE(contents(file), rowsBefore);
    }

    // A file without write permission is left byte for byte as it was and is
    // filtered without an index.
    void readOnlyFile()
    {
        const QTemporaryDir dir;
        const QString file = makeDatabase(dir);
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const QByteArray before = checksum(file);
        QVERIFY(!before.isEmpty());

        {
            SqliteDatabase database(file);
            QVERIFY(database.openTable("t_Answers")->isReadOnly());
            QCOMPARE(answersByTask(database), expectedAnswersByTask());
        }
        QCOMPARE(checksum(file), before);
        QCOMPARE(taskIndexes(file), 0);
        QVERIFY(!QFile::exists(file + "-journal"));
    }
};

QTEST_GUILESS_MAIN(SqliteIndexTest)
#include "tst_sqlite_index.moc"
