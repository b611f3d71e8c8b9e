// qel index DB: the answers' TaskID index added on request, in one
// transaction; a file that has it already, or cannot take it, is left as it was.

#include "tests/support/QelRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

using namespace qeltest;

namespace {

// Every test gets its own writable copy of the sample bank and a home directory beside it, both in
// a temporary directory, so an index added by one test is not there for the next. qel itself is
// reached only through runQel(), and judged by its exit status, its output and the file it leaves.
class QelIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        QDir().mkpath(home());
        ASSERT_TRUE(QFile::copy(dataPath("sample/sample.sqlite"), sqlite()));
        // QFile::copy carries the permissions over too, so a bank kept read-only in the test data
        // would give a copy that neither qel nor execute() could write.
        QFile::setPermissions(sqlite(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QString path(const QString& name) const { return FDir.filePath(name); }
    QString home() const { return path("home"); }
    QString sqlite() const { return path("sample.sqlite"); }

    // Runs SQL on a database file, outside qel.
    static void execute(const QString& file, const QStringList& statements) {
        {
            // The inner block ends the life of the query and the handle before the connection is
            // removed. Qt warns of a connection still in use otherwise, and the file could stay
            // open while qel works on it.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            for (const QString& sql : statements) ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        }
        // Frees the name "fixture", so that the next call can register it again for another file.
        QSqlDatabase::removeDatabase("fixture");
    }

    Result index(const QString& file) { return runQel({"index", file}, cleanEnvironment(home())); }
    Result info(const QString& file) { return runQel({"info", file}, cleanEnvironment(home())); }

    QTemporaryDir FDir;
};

TEST_F(QelIndexTest, AddsTheIndexOnceAndTheFileStillReadsTheSame) {
    Result result = index(sqlite());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("indexing the 13 answers")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("indexed by t_Answers.TaskID")) << result.err.toStdString();
    EXPECT_TRUE(info(sqlite()).out.contains(QRegularExpression("TaskID index: +yes")));

    // The same pages as before, through the index now.
    result = runQel({"export", sqlite(), path("out")}, sampleEnvironment(home()));
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    // Compared with stored pages rather than with an earlier export: an index that made the lookup
    // miss or reorder a task's answers would show as a difference here.
    for (int id = 1; id <= 6; ++id)
        EXPECT_EQ(readFile(path(QString("out/%1.ans.htm").arg(id))),
                  readFile(dataPath(QString("sample/expected/%1.ans.htm").arg(id))));

    // Again: said so, succeeds, the file untouched.
    const QByteArray before = readFile(sqlite());
    // The time is checked as well as the bytes, because a run that wrote the same content back
    // would pass the comparison of bytes alone.
    const QDateTime modified = QFileInfo(sqlite()).lastModified();
    result = index(sqlite());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("already has an index on t_Answers.TaskID: nothing to do"))
        << result.err.toStdString();
    EXPECT_EQ(readFile(sqlite()), before);
    EXPECT_EQ(QFileInfo(sqlite()).lastModified(), modified);
}

// Both halves work on one file, one after the other. The index named "mine" has to be dropped
// before a partial one can take its name, and the file must have no other index on TaskID by then,
// which the first half's "nothing to do" sees to.
TEST_F(QelIndexTest, AnIndexTheUserMadeCountsOnlyWhenItServesTheFilter) {
    // An index of their own starting with TaskID: nothing to add.
    execute(sqlite(), {"CREATE INDEX mine ON t_Answers(taskid, IsRight)"});
    // TaskID is the leading column, so this index serves a filter on it despite the second column.
    // The lower-case spelling counts too, as SQLite ignores case in column names.
    Result result = index(sqlite());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("already has an index")) << result.err.toStdString();

    // A partial one answers only some filters: the full index is added.
    execute(sqlite(), {"DROP INDEX mine", "CREATE INDEX mine ON t_Answers(TaskID) WHERE IsRight = 1"});
    result = index(sqlite());
    // Status 0 means both "added" and "nothing to do", so info is asked next for the state of the
    // file.
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(info(sqlite()).out.contains(QRegularExpression("TaskID index: +yes")));
}

struct Refusal {
    const char* name;
    // A leading '@' marks a path of the test data. The loop strips it, so "@jet/sample.mdb"
    // becomes dataPath("jet/sample.mdb"); any other name goes to path().
    const char* file;  // in the test's directory, or a path of the test data
    const char* message;
};

TEST_F(QelIndexTest, RefusesWhatCannotTakeTheIndexAndChangesNothing) {
    QFile::copy(sqlite(), path("readonly.sqlite"));
    // No write bit for anyone, the owner included. Reading still works, which the info call at the
    // end of the test needs.
    QFile::setPermissions(path("readonly.sqlite"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database\n");
    text.close();
    QFile::copy(sqlite(), path("noanswers.sqlite"));
    // Dropped from a copy, which stays a valid SQLite database: the refusal has to come from the
    // missing table, not from the file's format.
    execute(path("noanswers.sqlite"), {"DROP TABLE t_Answers"});

    const Refusal cases[] = {
        {"read-only file", "readonly.sqlite", "is read-only"},
        {"Jet file", "@jet/sample.mdb",
         "is a Jet database: qel index adds the t_Answers.TaskID index to SQLite "
         "files only"},
        {"not a database", "notes.txt", "is not a database"},
        {"missing file", "nothing.sqlite", "does not exist"},
        {"no answers table", "noanswers.sqlite", "t_Answers"},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        const QString file = refusal.file[0] == '@' ? dataPath(QString(refusal.file).mid(1)) : path(refusal.file);
        // Read anew for each file just before the run, so a change made by one refusal cannot pass
        // as the starting state of another.
        const QByteArray before = readFile(file);
        const Result result = index(file);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.contains(refusal.message)) << result.err.toStdString();
        EXPECT_EQ(readFile(file), before);
    }
    // A file that cannot take the index can still be looked at, and info tells that it has none.
    EXPECT_TRUE(info(path("readonly.sqlite")).out.contains(QRegularExpression("TaskID index: +no")));
}

// The disk fills up while the index is built: the error says so and the file
// is as it was, without the index.
TEST_F(QelIndexTest, AFullDiskLeavesTheFileAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a small file system of its own (mount as root)";
    // Enough answers for an index of many pages.
    QStringList fill{"BEGIN"};
    // Ids run from 1000 to 60000, which is 59001 rows, spread over tasks 1 to 6 by i % 6 + 1: Id
    // 1000 leaves 4 and goes to task 5.
    fill << "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
            "INSERT INTO t_Answers (Id, TaskID, IsRight) SELECT i, i % 6 + 1, 0 FROM n"
         << "COMMIT";
    execute(sqlite(), fill);
    const qint64 size = QFileInfo(sqlite()).size();
    const QString small = path("small");
    QDir().mkpath(small);
    // Room for the copied database and 16 KiB more. The index has an entry for each of the 59001
    // added answers, so even at one byte an entry it could not fit, and the disk fills while it is
    // being built.
    const QByteArray options = QString("size=%1").arg(size + 16 * 1024).toLatin1();
    if (mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, options.constData()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString file = small + "/full.sqlite";
    // Copied only after the mount. A file put in the directory before would be hidden beneath the
    // tmpfs.
    ASSERT_TRUE(QFile::copy(sqlite(), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray before = readFile(file);

    const Result result = index(file);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains("full")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("the database is as it was")) << result.err.toStdString();
    EXPECT_EQ(readFile(file), before);
    // Hidden files are listed as well: a rollback journal left beside the database would show up
    // here.
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{"full.sqlite"});
    EXPECT_TRUE(info(file).out.contains(QRegularExpression("TaskID index: +no")));
    // Has to come before FDir is destroyed, since a directory with something mounted on it cannot
    // be removed. The checks after the run are EXPECTs, so a failed one does not skip this line.
    umount(QFile::encodeName(small).constData());
}

}  // namespace
