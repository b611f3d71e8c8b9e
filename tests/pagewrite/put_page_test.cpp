// Putting one page: stored bytes as the recipe's vectors say, pages of every
// size and extreme Ids read back, rows made when missing, other fields bound by
// kind, and every refusal leaving the file as it was.

#include "data/DataError.h"
#include "pagewrite/PutPage.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/VecFile.h"
#include "tests/support/WriteTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <limits>

using namespace qel;
using namespace qel::data;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

using namespace qeltest::write;
using qeltest::openDatabase;

namespace {

QByteArray bytes(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

QByteArray storedOf(const QString& file, const char* table, int32_t id) {
    const QVariantList found = query(file, QStringLiteral("SELECT HtmlContCmpr FROM %1 WHERE Id = ?").arg(table), {id});
    EXPECT_EQ(found.size(), 1) << table << " " << id;
    return found.value(0).toByteArray();
}

}  // namespace

// Every record of the vectors (made with an independent reference) put as a
// task: the stored bytes are the vector's.
TEST(PutPage, StoredBytesEqualTheRecordVectors) {
    QTemporaryDir dir;
    const QString file = emptyDatabase(dir);
    auto db = openDatabase(file);
    int checked = 0;
    for (const VecRecord& record : ReadVecSection("records.vec", "records")) {
        if (!record.Has("Plain")) continue;
        qel::PutRequest request;
        request.id = int32_t(std::stoll(record.Text("Id")));
        request.page = bytes(record.Hex("Plain"));
        qel::putPage(*db, record.Text("Prefix"), request);
        EXPECT_EQ(storedOf(file, "t_Tasks", request.id).toHex().toStdString(),
                  QByteArray(bytes(record.Hex("Cipher"))).toHex().toStdString())
            << record.Where();
        ++checked;
    }
    EXPECT_GT(checked, 8);
}

// Tasks and answers of the sizes around the block length and a large one, with
// extreme Ids; an answer is made with its task.
TEST(PutPage, RoundTripOfSizesAndIds) {
    QTemporaryDir dir;
    const QString file = emptyDatabase(dir);
    auto db = openDatabase(file);
    const int32_t ids[] = {1, 0, -5, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    const int sizes[] = {0, 1, 7, 8, 9, 64 * 1024};
    for (int32_t id : ids) {
        for (int size : sizes) {
            qel::PutRequest task;
            task.id = id;
            task.page = madePage(id, size);
            qel::putPage(*db, SamplePrefix, task);
            qel::PutRequest answer;
            answer.table = qel::PageTable::Answers;
            answer.id = id;
            answer.taskOf = id;
            answer.page = madePage(-id, size);
            qel::putPage(*db, SamplePrefix, answer);

            const QByteArray storedTask = storedOf(file, "t_Tasks", id);
            EXPECT_EQ(storedTask.size(), size);
            EXPECT_EQ(decipher(SamplePrefix, id, storedTask), task.page) << id << " " << size;
            EXPECT_EQ(decipher(SamplePrefix, id, storedOf(file, "t_Answers", id)), answer.page) << id << " " << size;
        }
    }
    EXPECT_EQ(query(file, "SELECT count(*) FROM t_Tasks").value(0).toInt(), 5);
    EXPECT_EQ(query(file, "SELECT count(*) FROM t_Answers WHERE TaskID = Id").value(0).toInt(), 5);
    // An empty page is an empty value, not NULL.
    EXPECT_EQ(query(file, "SELECT count(*) FROM t_Tasks WHERE HtmlContCmpr IS NULL").value(0).toInt(), 0);
}

// A page replaced in an existing row keeps the row's other fields; fields
// given are converted to their kind and bound.
TEST(PutPage, ReplacesThePageAndSetsFields) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    auto db = openDatabase(file);
    const QVariantList before = query(file, "SELECT Caption FROM t_Tasks WHERE Id = 2");

    qel::PutRequest request;
    request.id = 2;
    request.page = "<p>new page</p>";
    EXPECT_FALSE(qel::putPage(*db, SamplePrefix, request).created);
    EXPECT_EQ(decipher(SamplePrefix, 2, storedOf(file, "t_Tasks", 2)), request.page);
    EXPECT_EQ(query(file, "SELECT Caption FROM t_Tasks WHERE Id = 2"), before);

    request.id = 77;
    request.fields = {{"caption", "It's \"quoted\"; DROP TABLE t_Tasks"}, {"Score", " 42 "}};
    EXPECT_TRUE(qel::putPage(*db, SamplePrefix, request).created);
    EXPECT_EQ(query(file, "SELECT Caption FROM t_Tasks WHERE Id = 77").value(0).toString(),
              QString("It's \"quoted\"; DROP TABLE t_Tasks"));
    EXPECT_EQ(query(file, "SELECT typeof(Score) || Score FROM t_Tasks WHERE Id = 77").value(0).toString(),
              QString("integer42"));

    // Moving an answer to another task.
    qel::PutRequest answer;
    answer.table = qel::PageTable::Answers;
    answer.id = 1;
    answer.taskOf = 77;
    answer.page = "moved";
    qel::putPage(*db, SamplePrefix, answer);
    EXPECT_EQ(query(file, "SELECT TaskID FROM t_Answers WHERE Id = 1").value(0).toInt(), 77);
}

// Each refusal names what is wrong and changes nothing.
TEST(PutPage, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        qel::PageTable table;
        int32_t id;
        std::optional<int32_t> taskOf;
        QVector<qel::FieldSetting> fields;
        const char* message;
    };
    const Case cases[] = {
        {"new answer without its task", qel::PageTable::Answers, 900, std::nullopt, {}, "--task-of"},
        {"answer to a missing task", qel::PageTable::Answers, 900, 555, {}, "no task with Id 555"},
        {"unknown field", qel::PageTable::Tasks, 1, std::nullopt, {{"Colour", "red"}}, "no field \"Colour\""},
        {"field holding bytes", qel::PageTable::Tasks, 1, std::nullopt, {{"HtmlImgCont", "x"}}, "holds bytes"},
        {"the Id itself", qel::PageTable::Tasks, 1, std::nullopt, {{"Id", "3"}}, "set by qel put itself"},
        {"TaskID of an answer", qel::PageTable::Answers, 1, std::nullopt, {{"TaskID", "3"}}, "--task-of"},
        {"not a number", qel::PageTable::Tasks, 1, std::nullopt, {{"Score", "many"}}, "\"many\" is not one"},
        {"a field twice", qel::PageTable::Tasks, 1, std::nullopt, {{"Score", "1"}, {"score", "2"}}, "given twice"},
    };
    QTemporaryDir dir;
    const QString file = copySample(dir);
    const QString before = everything(file);
    auto db = openDatabase(file);
    for (const Case& c : cases) {
        qel::PutRequest request;
        request.table = c.table;
        request.id = c.id;
        request.taskOf = c.taskOf;
        request.fields = c.fields;
        request.page = "page";
        EXPECT_THAT([&] { qel::putPage(*db, SamplePrefix, request); }, ThrowsMessage<DataError>(HasSubstr(c.message)))
            << c.name;
        EXPECT_EQ(everything(file), before) << c.name;
    }
}

// Several rows with one Id: which one would be meant is unknown.
TEST(PutPage, SeveralRowsWithTheIdRefused) {
    QTemporaryDir dir;
    const QString file = dir.filePath("loose.sqlite");
    query(file, "CREATE TABLE t_Tasks(Id INTEGER, Caption TEXT, HtmlContCmpr BLOB, HtmlImgCont BLOB)");
    query(file, "INSERT INTO t_Tasks(Id, HtmlContCmpr) VALUES (4, x'01'), (4, x'02')");
    auto db = openDatabase(file);
    qel::PutRequest request;
    request.id = 4;
    request.page = "page";
    EXPECT_THROW(qel::putPage(*db, SamplePrefix, request), DataError);
    EXPECT_EQ(query(file, "SELECT hex(HtmlContCmpr) FROM t_Tasks ORDER BY rowid"), (QVariantList{"01", "02"}));
}

// What is read back differs from what was written (here a trigger alters the
// stored bytes): nothing is kept, the trigger's work included.
TEST(PutPage, ReadBackMismatchWritesNothing) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    query(file,
          "CREATE TRIGGER spoil AFTER UPDATE OF HtmlContCmpr ON t_Tasks BEGIN "
          "UPDATE t_Tasks SET HtmlContCmpr = x'00' || NEW.HtmlContCmpr, Caption = 'spoilt' "
          "WHERE rowid = NEW.rowid; END");
    const QString before = everything(file);
    auto db = openDatabase(file);
    qel::PutRequest request;
    request.id = 3;
    request.page = "<p>replacement</p>";
    EXPECT_THAT([&] { qel::putPage(*db, SamplePrefix, request); }, ThrowsMessage<DataError>(HasSubstr("differs")));
    EXPECT_EQ(everything(file), before);
}

TEST(PutPage, ReadOnlyDatabaseRefused) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    auto db = openDatabase(file);
    qel::PutRequest request;
    request.id = 1;
    request.page = "page";
    EXPECT_THAT([&] { qel::putPage(*db, SamplePrefix, request); }, ThrowsMessage<DataError>(HasSubstr("read-only")));
}

// The content the writer read, given: a row changed or deleted since is left
// alone (PageConflict), a row as read is written.
TEST(PutPage, RowChangedSinceReadRefused) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    auto db = openDatabase(file);
    const QByteArray asRead = storedOf(file, "t_Tasks", 3);
    ASSERT_EQ(qel::storedPage(*db, qel::PageTable::Tasks, 3), std::optional<QByteArray>(asRead));
    EXPECT_EQ(qel::storedPage(*db, qel::PageTable::Tasks, 99), std::nullopt);
    qel::PutRequest request;
    request.id = 3;
    request.page = "<p>mine</p>";
    request.storedAsRead = asRead;
    query(file, "UPDATE t_Tasks SET HtmlContCmpr = x'0102' WHERE Id = 3");
    const QString changed = everything(file);
    EXPECT_THAT([&] { qel::putPage(*db, SamplePrefix, request); },
                ThrowsMessage<qel::PageConflict>(HasSubstr("changed by another user")));
    EXPECT_EQ(everything(file), changed);

    request.storedAsRead = QByteArray("\x01\x02");
    const qel::PutOutcome outcome = qel::putPage(*db, SamplePrefix, request);
    EXPECT_EQ(outcome.stored, storedOf(file, "t_Tasks", 3));
    EXPECT_EQ(decipher(SamplePrefix, 3, outcome.stored), QByteArray("<p>mine</p>"));

    query(file, "DELETE FROM t_Tasks WHERE Id = 3");
    EXPECT_THAT([&] { qel::putPage(*db, SamplePrefix, request); },
                ThrowsMessage<qel::PageConflict>(HasSubstr("deleted by another user")));
    EXPECT_EQ(query(file, "SELECT count(*) FROM t_Tasks WHERE Id = 3").value(0).toInt(), 0);
}

// A process killed with the page written and read back in its transaction,
// large enough that the engine has written into the file itself: the old
// page is there, whole.
TEST(PutPage, KilledBeforeTheCommitLeavesTheOldPage) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    const QString before = everything(file);
    QProcess child;
    child.start(QStringLiteral(QEL_PUT_CHILD), {file, QString::number(8 << 20)});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    while (!said.contains("committing") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("committing")) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(file + "-journal"));
    EXPECT_GT(QFileInfo(file).size(), 4 << 20);  // the new page reached the file
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(everything(file), before);
    EXPECT_EQ(decipher(SamplePrefix, 1, storedOf(file, "t_Tasks", 1)), expectedPage(1, "ques"));
}

TEST(PutPage, FieldSettingsParsed) {
    EXPECT_EQ(qel::parseFieldSetting("Caption=a=b").value, QString("a=b"));
    EXPECT_EQ(qel::parseFieldSetting("Caption=").value, QString());
    EXPECT_THROW(qel::parseFieldSetting("Caption"), DataError);
    EXPECT_THROW(qel::parseFieldSetting("=x"), DataError);
}
