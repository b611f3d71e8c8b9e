// Putting pages and re-enciphering them on a PostgreSQL server (a throwaway
// cluster, PgCluster): the same guarantees as on SQLite files. Pages of every
// size round-trip; the sample re-enciphered reads under the new prefix only; a
// wrong prefix, a failure, an interruption and a killed process leave every
// row as it was; a role that lacks a right is told which. qel itself puts,
// re-enciphers and exports with the password from its settings, never from the
// command line.

#include "data/DataError.h"
#include "data/postgres/PgLink.h"
#include "import/Importer.h"
#include "pagewrite/PutPage.h"
#include "pagewrite/Rekey.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/QelRun.h"
#include "tests/support/WriteTestSupport.h"
#include "tests/support/postgres/PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>

using namespace qel;
using namespace qel::data;

using namespace qeltest::write;
using qeltest::errorOf;
using qeltest::openDatabase;
using qeltest::PgCluster;

namespace {

PgCluster* cluster = nullptr;

constexpr int SamplePages = 6 + 13 - 2;  // task 2 has NULL, task 3 an empty value

// A new database of its own for each test.
QString newDatabase() {
    static int count = 0;
    const QString name = QStringLiteral("bank_%1").arg(++count);
    cluster->createDatabase(name);
    return cluster->socketUri(name);
}

void sql(const QString& uri, const QString& statements) {
    PgLink link(uri, QString());
    link.execScript(statements);
}

QString sampleOnServer() {
    const QString uri = newDatabase();
    importDatabase(sampleDatabase(), QString(), uri, QString(), ImportOptions());
    return uri;
}

// The users' schema, as qel import makes it.
QString emptyOnServer() {
    const QString uri = newDatabase();
    sql(uri,
        "CREATE TABLE \"t_Tasks\"(\"Id\" bigint PRIMARY KEY, \"Caption\" text, \"HtmlContCmpr\" bytea, "
        "\"HtmlImgCont\" bytea, \"Score\" bigint);"
        "CREATE TABLE \"t_Answers\"(\"Id\" bigint PRIMARY KEY, \"TaskID\" bigint, \"Caption\" text, "
        "\"HtmlContCmpr\" bytea, \"IsRight\" bigint)");
    return uri;
}

// A role of its own that logs in with the password the tests hand libpq.
QString roleUri(const QString& uri, const QString& role, const QString& grants) {
    sql(uri, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'; %3").arg(role, cluster->superPassword(), grants));
    QString roleLocation = uri;
    return roleLocation.replace(QStringLiteral("postgresql://%1@").arg(PgCluster::superuser()),
                                QStringLiteral("postgresql://%1@").arg(role));
}

QByteArray storedOf(const QString& uri, const char* table, int32_t id) {
    for (const StoredRow& row : storedRows(uri, table))
        if (row.id == id) return row.stored;
    ADD_FAILURE() << table << " has no row " << id;
    return QByteArray();
}

}  // namespace

// Tasks and answers of the sizes around the block length and a large one, with
// extreme Ids, made and then replaced: the stored bytes are the page
// enciphered, byte for byte (bytea sent and read as it is).
TEST(PgPut, RoundTripOfSizesAndIds) {
    const QString uri = emptyOnServer();
    auto db = openDatabase(uri);
    const int32_t ids[] = {1, 0, -5, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    const int sizes[] = {0, 1, 7, 8, 9, 64 * 1024};
    for (int32_t id : ids) {
        for (int size : sizes) {
            qel::PutRequest task;
            task.id = id;
            task.page = madePage(id, size);
            task.fields = {{"Caption", QStringLiteral("It's task %1").arg(id)}};
            qel::putPage(*db, SamplePrefix, task);
            qel::PutRequest answer;
            answer.table = qel::PageTable::Answers;
            answer.id = id;
            answer.taskOf = id;
            answer.page = madePage(-id, size);
            qel::putPage(*db, SamplePrefix, answer);

            EXPECT_EQ(storedOf(uri, "t_Tasks", id), encipher(SamplePrefix, id, task.page)) << id << " " << size;
            EXPECT_EQ(decipher(SamplePrefix, id, storedOf(uri, "t_Answers", id)), answer.page) << id << " " << size;
        }
    }
    EXPECT_EQ(storedRows(uri, "t_Tasks").size(), 5u);
    for (const StoredRow& row : storedRows(uri, "t_Answers")) EXPECT_EQ(row.taskId, row.id);
    // An empty page is an empty value, not NULL; the field was bound as given.
    PgLink link(uri, QString());
    EXPECT_EQ(link.exec("SELECT count(*) FROM \"t_Tasks\" WHERE \"HtmlContCmpr\" IS NULL").bytes(0, 0), "0");
    EXPECT_EQ(link.exec("SELECT \"Caption\" FROM \"t_Tasks\" WHERE \"Id\" = -5").text(0, 0), QString("It's task -5"));
}

// What is read back differs from what was written (a trigger alters it):
// nothing is kept, the trigger's other change included.
TEST(PgPut, ReadBackMismatchWritesNothing) {
    const QString uri = sampleOnServer();
    sql(uri,
        "CREATE FUNCTION spoil() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "NEW.\"HtmlContCmpr\" := '\\x00'::bytea || NEW.\"HtmlContCmpr\"; NEW.\"Caption\" := 'spoilt'; "
        "RETURN NEW; END $$; "
        "CREATE TRIGGER spoil BEFORE UPDATE ON \"t_Tasks\" FOR EACH ROW EXECUTE FUNCTION spoil()");
    const QString before = everything(uri);
    auto db = openDatabase(uri);
    qel::PutRequest request;
    request.id = 3;
    request.page = "<p>replacement</p>";
    EXPECT_TRUE(errorOf([&] { qel::putPage(*db, SamplePrefix, request); }).contains("differs"));
    EXPECT_EQ(everything(uri), before);
}

// The editor's save refused by the server (a CHECK constraint, the row as
// read): the server's reason is said, not a complaint about the transaction.
TEST(PgPut, RefusalByTheServerNamesItsReason) {
    const QString uri = sampleOnServer();
    sql(uri, "ALTER TABLE \"t_Tasks\" ADD CONSTRAINT caption_short CHECK (\"Caption\" NOT LIKE 'forbidden%')");
    auto db = openDatabase(uri);
    qel::PutRequest request;
    request.id = 1;
    request.page = "<p>edited</p>";
    request.fields = {{"Caption", QStringLiteral("forbidden caption")}};
    request.storedAsRead = storedOf(uri, "t_Tasks", 1);
    const QString before = everything(uri);
    const QString error = errorOf([&] { qel::putPage(*db, SamplePrefix, request); });
    EXPECT_TRUE(error.contains("caption_short")) << error.toStdString();
    EXPECT_FALSE(error.contains("current transaction is aborted")) << error.toStdString();
    EXPECT_EQ(everything(uri), before);
}

// Each role is told what it lacks before anything is written; a role with
// just the rights a command needs may run it (DELETE is never needed).
TEST(PgRights, MissingRightsNamed) {
    const QString uri = sampleOnServer();
    const QString reader = roleUri(uri, "reader", "GRANT SELECT ON \"t_Tasks\", \"t_Answers\" TO reader");
    const QString updater = roleUri(uri, "updater", "GRANT SELECT, UPDATE ON \"t_Tasks\", \"t_Answers\" TO updater");
    const QString standby = roleUri(uri, "standby",
                                    "GRANT ALL ON \"t_Tasks\", \"t_Answers\" TO standby; "
                                    "ALTER ROLE standby SET default_transaction_read_only = on");
    const QString before = everything(uri);

    qel::PutRequest existing;
    existing.id = 1;
    existing.page = "<p>new page</p>";
    qel::PutRequest added = existing;
    added.id = 50;
    const auto put = [](const QString& location, const qel::PutRequest& request) {
        return errorOf([&] { qel::putPage(*openDatabase(location), SamplePrefix, request); });
    };
    const auto rekeyCheck = [](const QString& location) {
        return errorOf([&] {
            auto db = openDatabase(location);
            qel::Rekey(*db, SamplePrefix, NewPrefix, qel::RekeyOptions()).check();
        });
    };
    struct Case {
        const char* name;
        QString error;
        QStringList expected;  // each in the message; none: no error
    };
    const Case cases[] = {
        {"reader puts",
         put(reader, existing),
         {"\"reader\"", "lacks UPDATE", "needs SELECT, UPDATE", "GRANT UPDATE ON \"t_Tasks\" TO \"reader\""}},
        {"reader re-enciphers", rekeyCheck(reader), {"\"reader\"", "lacks UPDATE", "qel rekey"}},
        {"updater puts a new row", put(updater, added), {"\"updater\"", "lacks INSERT", "a new row"}},
        {"read-only session puts", put(standby, existing), {"read-only", "\"standby\""}},
        {"read-only session re-enciphers", rekeyCheck(standby), {"read-only", "qel rekey"}},
        {"updater re-enciphers", rekeyCheck(updater), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.isEmpty(), c.expected.isEmpty()) << c.name << ": " << c.error.toStdString();
        for (const QString& part : c.expected)
            EXPECT_TRUE(c.error.contains(part)) << c.name << ": " << c.error.toStdString();
        EXPECT_FALSE(c.error.contains(cluster->superPassword())) << c.name;
    }
    EXPECT_EQ(everything(uri), before);

    // Just SELECT and UPDATE: enough to replace a page and to re-encipher all.
    EXPECT_EQ(put(updater, existing), QString());
    EXPECT_EQ(decipher(SamplePrefix, 1, storedOf(uri, "t_Tasks", 1)), existing.page);
    auto db = openDatabase(updater);
    qel::Rekey rekey(*db, SamplePrefix, NewPrefix, qel::RekeyOptions());
    EXPECT_TRUE(rekey.rewrite().verifiedEqual);
    EXPECT_EQ(decipher(NewPrefix, 1, storedOf(uri, "t_Tasks", 1)), existing.page);
}

TEST(PgRekey, SampleReadsUnderTheNewPrefixOnly) {
    const QString uri = sampleOnServer();
    QString failure;
    ASSERT_TRUE(sampleReadsUnder(uri, SamplePrefix, &failure)) << failure.toStdString();
    {
        auto db = openDatabase(uri);
        qel::RekeyOptions options;
        options.jobs = 3;
        // While the transaction is open, another session reads both tables
        // but may change neither, not even a row the rekey has not reached.
        PgLink other(uri, QString());
        other.execScript("SET lock_timeout = '100ms'");
        int batches = 0;
        options.afterBatchWritten = [&](int64_t) {
            if (++batches > 1) return;
            EXPECT_EQ(other.exec("SELECT count(*) FROM \"t_Answers\"").bytes(0, 0), "13");
            EXPECT_TRUE(errorOf([&] {
                            other.exec("UPDATE \"t_Answers\" SET \"Caption\" = 'meanwhile' WHERE \"Id\" = 112");
                        }).contains("lock timeout"));
        };
        qel::Rekey rekey(*db, SamplePrefix, NewPrefix, options);
        EXPECT_TRUE(rekey.check().safe());
        const qel::RekeyResult result = rekey.rewrite();
        EXPECT_EQ(result.tasks, 4);
        EXPECT_EQ(result.answers, 13);
        EXPECT_EQ(result.verified, SamplePages);
        EXPECT_TRUE(result.verifiedEqual);
    }
    EXPECT_TRUE(sampleReadsUnder(uri, NewPrefix, &failure)) << failure.toStdString();
    EXPECT_EQ(pagesReadingAsBefore(uri, sampleDatabase(), SamplePrefix), 0);
}

// A wrong current prefix is found before anything is written; a failure of the
// server half-way (a trigger refuses one answer) and an interruption roll
// everything back.
TEST(PgRekey, WrongPrefixFailureAndInterruptionChangeNothing) {
    const QString uri = sampleOnServer();
    sql(uri,
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.\"Id\" = 112 THEN RAISE EXCEPTION 'refused for the test'; END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER refuse BEFORE UPDATE ON \"t_Answers\" FOR EACH ROW EXECUTE FUNCTION refuse()");
    const QString before = everything(uri);
    auto db = openDatabase(uri);
    {
        qel::Rekey rekey(*db, NewPrefix, SamplePrefix, qel::RekeyOptions());
        EXPECT_EQ(rekey.check().evidence.verdict(), qel::KeyVerdict::Wrong);
        EXPECT_TRUE(errorOf([&] { rekey.rewrite(); }).contains("do not show the current prefix right"));
    }
    EXPECT_EQ(everything(uri), before);

    qel::RekeyOptions options;
    int64_t written = 0;
    options.afterBatchWritten = [&](int64_t rows) { written = rows; };
    {
        qel::Rekey rekey(*db, SamplePrefix, NewPrefix, options);
        EXPECT_TRUE(errorOf([&] { rekey.rewrite(); }).contains("refused for the test"));
        EXPECT_FALSE(rekey.committed());
    }
    EXPECT_EQ(written, 6);  // the tasks were written before the failure
    EXPECT_EQ(everything(uri), before);

    sql(uri, "DROP TRIGGER refuse ON \"t_Answers\"");
    int asked = 0;
    options.interrupted = [&] { return ++asked > 2; };
    qel::Rekey rekey(*db, SamplePrefix, NewPrefix, options);
    EXPECT_THROW(rekey.rewrite(), qel::RekeyInterrupted);
    EXPECT_EQ(everything(uri), before);
    // The connection is usable again: the next rekey goes through.
    options.interrupted = {};
    EXPECT_TRUE(qel::Rekey(*db, SamplePrefix, NewPrefix, options).rewrite().verifiedEqual);
}

// A process killed with its transaction open, rows already written in it: the
// server undoes them, every page reads under the current prefix and nothing
// stays locked.
TEST(PgRekey, KilledHalfWayLeavesTheCurrentPrefix) {
    constexpr int Tasks = 400;
    constexpr int PageSize = 2048;
    QTemporaryDir dir;
    const QString uri = newDatabase();
    importDatabase(generatedDatabase(dir, SamplePrefix, Tasks, PageSize), QString(), uri, QString(), ImportOptions());

    QProcess child;
    // Stopped after the first batch of answers, the tasks all written.
    child.start(QStringLiteral(QEL_REKEY_CHILD), {uri, QString::number(Tasks + 1)});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    while (!said.contains("written") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("written")) << child.readAllStandardError().toStdString();

    PgLink link(uri, QString());
    const QString childSession = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = "
        "current_database() AND pid <> pg_backend_pid() AND "
        "application_name = 'qel'");
    // Its transaction holds writes (it has a transaction id), unseen from here.
    EXPECT_EQ(link.exec(childSession + " AND backend_xid IS NOT NULL AND state = 'idle in transaction'").bytes(0, 0),
              "1");
    QString failure;
    EXPECT_TRUE(generatedReadsUnder(uri, SamplePrefix, PageSize, &failure)) << failure.toStdString();

    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    QElapsedTimer waited;
    waited.start();
    while (link.exec(childSession).bytes(0, 0) != "0" && waited.elapsed() < 20000) QThread::msleep(50);
    EXPECT_EQ(link.exec(childSession).bytes(0, 0), "0") << "the server kept the killed process's session";

    EXPECT_TRUE(generatedReadsUnder(uri, SamplePrefix, PageSize, &failure)) << failure.toStdString();
    EXPECT_EQ(link.exec("SELECT count(*) FROM \"t_Answers\"").bytes(0, 0), QByteArray::number(2 * Tasks));
    // No lock left behind: a whole rekey goes through at once.
    link.execScript("SET lock_timeout = '2s'");
    auto db = openDatabase(uri);
    EXPECT_TRUE(qel::Rekey(*db, SamplePrefix, NewPrefix, qel::RekeyOptions()).rewrite().verifiedEqual);
    EXPECT_TRUE(generatedReadsUnder(uri, NewPrefix, PageSize, &failure)) << failure.toStdString();
}

// qel as a user runs it on a server: put, rekey and export take the password
// from QEL_DATABASE_PASSWORD (libpq's own variable unset); put then export gives
// the file back, rekey then export gives the sample's pages under the new
// prefix.
TEST(PgQel, PutRekeyAndExport) {
    const QString uri = sampleOnServer();
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QDir().mkpath(home);
    QProcessEnvironment environment = qeltest::sampleEnvironment(home);
    environment.remove(QStringLiteral("PGPASSWORD"));
    environment.insert(QStringLiteral("QEL_DATABASE_PASSWORD"), cluster->superPassword());

    const QString page = dir.filePath("page.htm");
    const QByteArray bytes = madePage(7, 1000);
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    qeltest::Result result =
        qeltest::runQel({"put", uri, "--task", "7", page, "--field", "Caption=Seven"}, environment);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    result = qeltest::runQel({"put", uri, "--answer", "70", "--task-of", "7", page}, environment);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    result = qeltest::runQel({"export", uri, dir.filePath("put"), "--task", "7"}, environment);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(qeltest::readFile(dir.filePath("put/7.ques.htm")), bytes);
    EXPECT_EQ(qeltest::readFile(dir.filePath("put/7.ans.htm")), bytes);

    environment.insert(QStringLiteral("QEL_NEW_CONTENT_KEY_PREFIX"), QString::fromStdString(NewPrefix));
    result = qeltest::runQel({"rekey", uri}, environment);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("Verified")) << result.out.toStdString();
    for (const QString& text : {result.out, result.err}) EXPECT_FALSE(text.contains(cluster->superPassword()));

    environment.insert(QStringLiteral("QEL_CONTENT_KEY_PREFIX"), QString::fromStdString(NewPrefix));
    result = qeltest::runQel({"export", uri, dir.filePath("rekeyed")}, environment);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    for (int task = 1; task <= 6; ++task) {
        EXPECT_EQ(qeltest::readFile(dir.filePath(QStringLiteral("rekeyed/%1.ques.htm").arg(task))),
                  expectedPage(task, "ques"))
            << task;
        EXPECT_EQ(qeltest::readFile(dir.filePath(QStringLiteral("rekeyed/%1.ans.htm").arg(task))),
                  expectedPage(task, "ans"))
            << task;
    }
    EXPECT_EQ(qeltest::readFile(dir.filePath("rekeyed/7.ques.htm")), bytes);
}

// A bank's own functions speak to the session (RAISE NOTICE, here from a row
// policy as qel reads the tasks): qel shows what they say on standard error,
// marked as the server's and with its control characters escaped.
TEST(PgQel, ServerNoticesShownEscapedAndMarked) {
    const QString uri = sampleOnServer();
    sql(uri,
        "CREATE FUNCTION noisy() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE NOTICE E'the bank says \\x1b]0;owned\\x07 hello'; RETURN true; END $$;"
        "ALTER TABLE \"t_Tasks\" ENABLE ROW LEVEL SECURITY;"
        "CREATE POLICY noisy ON \"t_Tasks\" USING (noisy())");
    // Policies bind roles without BYPASSRLS: not the superuser.
    const QString reader =
        roleUri(uri, "noticed_reader", "GRANT SELECT ON \"t_Tasks\", \"t_Answers\" TO noticed_reader");
    QTemporaryDir dir;
    QProcessEnvironment environment = qeltest::sampleEnvironment(dir.filePath("home"));
    environment.insert(QStringLiteral("QEL_DATABASE_PASSWORD"), cluster->superPassword());

    const qeltest::Result result = qeltest::runQel({"search", reader, "photosynthesis"}, environment);
    EXPECT_NE(result.status, 2) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("qel: server notice: NOTICE:  the bank says \\x1b]0;owned\\x07 hello"))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QChar(0x1b)) || result.err.contains(QChar(0x07))) << result.err.toStdString();
}

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    PgCluster server;
    cluster = &server;
    // Every connection of the tests and of the processes they start finds the
    // password here (the server asks every role for it): never on a command line.
    qputenv("PGPASSWORD", server.superPassword().toUtf8());
    return RUN_ALL_TESTS();
}
