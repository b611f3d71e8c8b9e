// qel put and qel rekey run as a user runs them: pages put and exported back
// byte for byte, the sample re-enciphered and exported under the new prefix,
// refusals that change nothing, a rekey killed half-way that qel verify
// passes under the old prefix.

#include "tests/support/QelRun.h"
#include "tests/support/WriteTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

using namespace qeltest;

namespace {

using qeltest::write::madePage;

const QString NewPrefix = QString::fromStdString(qeltest::write::NewPrefix);

class QelWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        QDir().mkpath(home());
        QFile::copy(dataPath("sample/sample.sqlite"), sqlite());
        QFile::setPermissions(sqlite(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QString path(const QString& name) const { return FDir.filePath(name); }
    QString home() const { return path("home"); }
    QString sqlite() const { return path("sample.sqlite"); }
    QProcessEnvironment environment() const { return sampleEnvironment(home()); }
    QProcessEnvironment rekeyEnvironment() const {
        QProcessEnvironment e = environment();
        e.insert(QStringLiteral("QEL_NEW_CONTENT_KEY_PREFIX"), NewPrefix);
        return e;
    }
    QProcessEnvironment newPrefixEnvironment() const {
        QProcessEnvironment e = environment();
        e.insert(QStringLiteral("QEL_CONTENT_KEY_PREFIX"), NewPrefix);
        return e;
    }
    static void expectNoNewPrefix(const Result& result) {
        EXPECT_FALSE(result.out.contains(NewPrefix));
        EXPECT_FALSE(result.err.contains(NewPrefix));
    }

    // Every sample task exported under the environment's prefix equals the expected pages.
    void expectSampleExport(const QProcessEnvironment& environment, const QString& name) {
        const QString out = path(name);
        const Result result = runQel({"export", sqlite(), out}, environment);
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        for (int id = 1; id <= 6; ++id)
            for (const char* kind : {"ques", "ans"}) {
                const QString file = QString("%1.%2.htm").arg(id).arg(kind);
                EXPECT_EQ(readFile(QDir(out).filePath(file)), readFile(dataPath("sample/expected/" + file)))
                    << file.toStdString();
            }
    }

    QTemporaryDir FDir;
};

// Tasks and answers of sizes around the block length and a large one, with
// extreme Ids, put (from a file and from standard input) and exported back.
TEST_F(QelWriteTest, PutThenExportRoundTrip) {
    const qint64 ids[] = {-2147483648LL, -1, 0, 2147483647};
    const int sizes[] = {0, 1, 7, 8, 9, 64 * 1024};
    for (qint64 id : ids) {
        const QString task = QString::number(id);
        for (int size : sizes) {
            SCOPED_TRACE(QString("Id %1, %2 bytes").arg(id).arg(size).toStdString());
            const QByteArray question = madePage(int32_t(id), size);
            const QByteArray answer = madePage(int32_t(-id - 1), size);
            ASSERT_TRUE(writeFile(path("question.htm"), question));
            ASSERT_TRUE(writeFile(path("answer.htm"), answer));
            Result put = runQel({"put", sqlite(), "--task", task, path("question.htm"), "--field", "Caption=put"},
                                environment());
            ASSERT_EQ(put.status, 0) << put.err.toStdString();
            put =
                runQel({"put", sqlite(), "--answer", task, "--task-of", task, "-"}, environment(), path("answer.htm"));
            ASSERT_EQ(put.status, 0) << put.err.toStdString();

            const QString out = path(QString("out-%1-%2").arg(id).arg(size));
            const Result exported = runQel({"export", sqlite(), out, "--task", task}, environment());
            ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
            EXPECT_EQ(readFile(QDir(out).filePath(task + ".ques.htm")), question);
            EXPECT_EQ(readFile(QDir(out).filePath(task + ".ans.htm")), answer);
        }
    }
    // The sample's own tasks are untouched.
    expectSampleExport(environment(), "sample-after");
}

// A prefix other than the bank's writes nothing, to the byte, and exits 2;
// --no-check writes it all the same.
TEST_F(QelWriteTest, PutUnderAnotherPrefixWritesNothing) {
    ASSERT_TRUE(writeFile(path("page.htm"), "<p>a page of plain text, long enough to be judged</p>"));
    const QByteArray before = readFile(sqlite());
    const Result refused = runQel({"put", sqlite(), "--task", "1", path("page.htm")}, newPrefixEnvironment());
    EXPECT_EQ(refused.status, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("wrong")) << refused.err.toStdString();
    expectNoNewPrefix(refused);
    EXPECT_EQ(readFile(sqlite()), before);

    const Result forced =
        runQel({"put", sqlite(), "--task", "1", path("page.htm"), "--no-check"}, newPrefixEnvironment());
    EXPECT_EQ(forced.status, 0) << forced.err.toStdString();
    EXPECT_NE(readFile(sqlite()), before);
}

TEST_F(QelWriteTest, PutRefusals) {
    ASSERT_TRUE(writeFile(path("page.htm"), "<p>page</p>"));
    struct Case {
        const char* name;
        QStringList arguments;
        const char* message;
    };
    const Case cases[] = {
        {"no row given", {"put", sqlite(), path("page.htm")}, "--task,--answer"},
        {"task and answer", {"put", sqlite(), "--task", "1", "--answer", "2", path("page.htm")}, "--task,--answer"},
        {"task-of without answer", {"put", sqlite(), "--task", "1", "--task-of", "2", path("page.htm")}, "--answer"},
        {"new answer without its task", {"put", sqlite(), "--answer", "999", path("page.htm")}, "--task-of"},
        {"Id beyond 32 bits", {"put", sqlite(), "--task", "2147483648", path("page.htm")}, "--task"},
        {"missing file", {"put", sqlite(), "--task", "1", path("none.htm")}, "none.htm"},
        {"field without a value",
         {"put", sqlite(), "--task", "1", path("page.htm"), "--field", "Caption"},
         "NAME=VALUE"},
        {"Jet file", {"put", dataPath("jet/sample.mdb"), "--task", "1", path("page.htm")}, "read-only"},
    };
    const QByteArray before = fileChecksum(sqlite());
    for (const Case& c : cases) {
        const Result result = runQel(c.arguments, environment());
        EXPECT_NE(result.status, 0) << c.name;
        EXPECT_TRUE(result.err.contains(c.message)) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(fileChecksum(sqlite()), before) << c.name;
    }
}

// Started with standard input closed: descriptor 0 is free, and whatever qel
// opens first would take it and be read as the page.
TEST_F(QelWriteTest, PutFromClosedStandardInput) {
    const QByteArray before = fileChecksum(sqlite());
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start("/bin/sh", {"-c", "exec \"$@\" <&-", "sh", QEL_PROGRAM, "put", sqlite(), "--task", "1", "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains("no input on standard input")) << err.toStdString();
    EXPECT_EQ(fileChecksum(sqlite()), before);
}

// qel holds the prefix while it waits for a page: a crash then leaves no core
// file (cores allowed, written to the working folder) that would keep it.
TEST_F(QelWriteTest, NoCoreFileHoldsTheSecrets) {
    if (readFile("/proc/sys/kernel/core_pattern").trimmed() != "core") GTEST_SKIP() << "cores go elsewhere";
    const QString folder = path("crash");
    QDir().mkpath(folder);
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(folder);
    process.start("/bin/sh",
                  {"-c", "ulimit -c unlimited && exec \"$@\"", "sh", QEL_PROGRAM, "put", sqlite(), "--task", "1", "-"});
    ASSERT_TRUE(process.waitForStarted());
    // Waiting on its standard input, which stays open and empty.
    const QString status = QString("/proc/%1/wchan").arg(process.processId());
    for (int i = 0; i < 600 && !readFile(status).contains("pipe"); ++i) QThread::msleep(50);
    ASSERT_TRUE(readFile(status).contains("pipe")) << readFile(status).toStdString();
    ::kill(pid_t(process.processId()), SIGSEGV);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty())
        << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
}

// The sample re-enciphered: exported under the new prefix it equals the
// expected pages, qel verify fails it under the old one; the settings file is
// updated, owner-only.
TEST_F(QelWriteTest, RekeyOfTheSample) {
    const QString settingsFile = home() + "/.config/qel-viewer/viewer.ini";
    QDir().mkpath(home() + "/.config/qel-viewer");
    ASSERT_TRUE(writeFile(settingsFile, "# mine\nDatabase=elsewhere.sqlite\n"));
    QFile::setPermissions(settingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const Result result = runQel({"rekey", sqlite(), "--update-settings", "--jobs", "2"}, rekeyEnvironment());
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    expectNoNewPrefix(result);
    EXPECT_TRUE(result.out.contains("4 task pages and 13 answer pages")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("Verified")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("QEL_CONTENT_KEY_PREFIX still holds the old prefix")) << result.out.toStdString();

    expectSampleExport(newPrefixEnvironment(), "under-new");
    const Result old = runQel({"verify", sqlite()}, environment());
    EXPECT_EQ(old.status, 1);
    EXPECT_TRUE(old.out.contains("is wrong")) << old.out.toStdString();

    const QByteArray settings = readFile(settingsFile);
    EXPECT_TRUE(settings.contains("# mine\nDatabase=elsewhere.sqlite\n"));
    EXPECT_TRUE(settings.contains("ContentKeyPrefix=\"" + NewPrefix.toLatin1() + "\""));
    EXPECT_EQ(modeOf(settingsFile), mode_t(0600));
    // The prefix from the settings file alone now reads the database.
    QProcessEnvironment fromFile = cleanEnvironment(home());
    const Result verified = runQel({"verify", sqlite()}, fromFile);
    EXPECT_EQ(verified.status, 0) << verified.out.toStdString() << verified.err.toStdString();
}

// Refused before anything is written: a wrong current prefix, a missing or
// unusable new prefix, the new prefix equal to the current one, a Jet file.
TEST_F(QelWriteTest, RekeyRefusals) {
    QProcessEnvironment wrongCurrent = rekeyEnvironment();
    wrongCurrent.insert(QStringLiteral("QEL_CONTENT_KEY_PREFIX"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QProcessEnvironment noNew = environment();
    QProcessEnvironment shortNew = environment();
    shortNew.insert(QStringLiteral("QEL_NEW_CONTENT_KEY_PREFIX"), QStringLiteral("short"));
    QProcessEnvironment sameNew = environment();
    sameNew.insert(QStringLiteral("QEL_NEW_CONTENT_KEY_PREFIX"), SamplePrefix);
    struct Case {
        const char* name;
        QStringList arguments;
        QProcessEnvironment environment;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"wrong current prefix", {"rekey", sqlite()}, wrongCurrent, 1, "is wrong"},
        {"no new prefix", {"rekey", sqlite()}, noNew, 2, "QEL_NEW_CONTENT_KEY_PREFIX"},
        {"new prefix too short", {"rekey", sqlite()}, shortNew, 2, "32 printable ASCII"},
        {"new prefix is the current one", {"rekey", sqlite()}, sameNew, 2, "is the current one"},
        {"Jet file", {"rekey", dataPath("jet/sample.mdb")}, rekeyEnvironment(), 2, "read-only"},
    };
    for (const Case& c : cases) {
        const QByteArray before = fileChecksum(sqlite());
        const Result result = runQel(c.arguments, c.environment);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE((result.out + result.err).contains(c.message))
            << c.name << ": " << result.out.toStdString() << result.err.toStdString();
        expectNoNewPrefix(result);
        EXPECT_EQ(fileChecksum(sqlite()), before) << c.name;
    }
    expectSampleExport(environment(), "still-old");
}

// A rekey killed in the middle of its transaction (with SIGKILL, after some
// rows are written into the file): qel verify passes the file under the old
// prefix and the export equals the expected pages.
TEST_F(QelWriteTest, RekeyKilledHalfWayLeavesTheOldPrefix) {
    QProcess child;
    child.start(QStringLiteral(QEL_REKEY_CHILD), {sqlite(), "6"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    while (!said.contains("written") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("written")) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(sqlite() + "-journal"));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    const Result verified = runQel({"verify", sqlite()}, environment());
    EXPECT_EQ(verified.status, 0) << verified.out.toStdString() << verified.err.toStdString();
    expectSampleExport(environment(), "after-kill");
}

}  // namespace
