// qel run as a user runs it: exports of both sample databases equal to the
// expected pages byte for byte, whatever the number of jobs; search; verify;
// bad inputs with their messages and exit statuses; a run that fails half-way.

#include "pages/PageCipher.h"
#include "tests/support/QelRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QProcess>
#include <csignal>

using namespace qeltest;

namespace {

// Runs the command-line program once or more in each test and judges it from outside, by exit
// status, the two output streams and the files it leaves. The fixture gives each test a temporary
// directory with its own home and a writable copy of the SQLite sample, while the Jet sample is
// read in place. Results are compared with expected pages kept in the test data or with text that
// the test builds itself. The statuses expected are 0 for success, 1 for a finished run with a
// negative or incomplete result, 2 for a refusal or failure and 130 after an interrupt.
constexpr int SampleTasks = 6;

// GoogleTest builds a new fixture object for each test, so a table rebuilt or an index added by
// one test does not reach the next.
class QelRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works on paths under a
        // directory that was never made.
        ASSERT_TRUE(FDir.isValid());
        QDir().mkpath(home());
        // A writable copy: opening it may add the TaskID index, as the viewer does.
        QFile::copy(dataPath("sample/sample.sqlite"), sqlite());
        // QFile::copy carries the source's permissions over, so a read-only sample would give a
        // read-only copy; the owner's write bit is set explicitly.
        QFile::setPermissions(sqlite(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QString path(const QString& name) const { return FDir.filePath(name); }
    QString home() const { return path("home"); }
    QString sqlite() const { return path("sample.sqlite"); }
    // The file in the test data itself, not a copy: the tests here pass it only to info, export,
    // search and verify.
    static QString mdb() { return dataPath("jet/sample.mdb"); }
    QProcessEnvironment environment() const { return sampleEnvironment(home()); }

    // Every task's two files equal the expected pages; nothing else but index.html.
    void expectSampleExport(const QString& directory, const QVector<int>& tasks) {
        // The Ids must be distinct, as the file count below takes two files for each element: {1,
        // 5} means four pages and the index, five files in all.
        for (int id : tasks)
            for (const char* kind : {"ques", "ans"}) {
                const QString name = QString("%1.%2.htm").arg(id).arg(kind);
                EXPECT_EQ(readFile(QDir(directory).filePath(name)), readFile(dataPath("sample/expected/" + name)))
                    << name.toStdString();
                EXPECT_EQ(modeOf(QDir(directory).filePath(name)), mode_t(0600)) << name.toStdString();
            }
        // Hidden files are counted too, so a leftover file whose name starts with a dot makes the
        // count wrong.
        EXPECT_EQ(QDir(directory).entryList(QDir::Files | QDir::Hidden).size(), tasks.size() * 2 + 1);
        EXPECT_EQ(modeOf(QDir(directory).filePath("index.html")), mode_t(0600));
    }

    // Its destructor deletes the whole tree, so whatever a test mounts or locks below it has to be
    // released before the test ends.
    QTemporaryDir FDir;
};

TEST_F(QelRunTest, ExportsBothSampleDatabasesAsTheViewerShowsThem) {
    const QVector<int> all = {1, 2, 3, 4, 5, 6};
    for (const QString& database : {sqlite(), mdb()})
        for (const char* jobs : {"1", "2", "5"}) {
            SCOPED_TRACE((database + " --jobs " + jobs).toStdString());
            // One directory for each combination, such as out-sqlite-1 and out-mdb-5, because an
            // export into a directory that already holds files is refused without --force.
            const QString out = path(QString("out-%1-%2").arg(QFileInfo(database).suffix(), jobs));
            const Result result = runQel({"export", database, out, "--jobs", jobs}, environment());
            EXPECT_EQ(result.status, 0) << result.err.toStdString();
            expectSampleExport(out, all);
            // The directory did not exist before the run, so this is the mode the program itself
            // gives it: open to the owner alone.
            EXPECT_EQ(modeOf(out), mode_t(0700));

            // The index lists every task with its caption, escaped, and both links.
            const QString index = QString::fromUtf8(readFile(QDir(out).filePath("index.html")));
            EXPECT_TRUE(index.contains("<td>Ohm&#39;s law: current through a resistor</td>")) << index.toStdString();
            for (int id : all)
                EXPECT_TRUE(index.contains(QString("<td>%1</td>").arg(id)) &&
                            index.contains(QString("href=\"%1.ques.htm\"").arg(id)) &&
                            index.contains(QString("href=\"%1.ans.htm\"").arg(id)))
                    << id;
        }
}

TEST_F(QelRunTest, ExportsChosenTasksAndWritesIntoAnExistingDirectoryOnlyWhenForced) {
    const QString out = path("chosen");
    // Task 5 is named twice and before task 1: neither the repeat nor the order may change the set
    // of files written.
    Result result = runQel({"export", sqlite(), out, "--task", "5", "--task", "1", "--task", "5"}, environment());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    expectSampleExport(out, {1, 5});

    // The directory now holds the five files of the first run. The refusal has to come before any
    // page is written, hence the check that 6.ques.htm is absent.
    result = runQel({"export", sqlite(), out, "--task", "6"}, environment());
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains("not empty") && result.err.contains("--force")) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(out).filePath("6.ques.htm")));

    // One page is removed and another overwritten with five bytes, so the forced run has to create
    // a missing file as well as replace an existing one.
    QFile::remove(QDir(out).filePath("1.ans.htm"));
    QFile stale(QDir(out).filePath("5.ans.htm"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("stale");
    stale.close();
    result = runQel({"export", sqlite(), out, "--force", "--task", "1", "--task", "5"}, environment());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    expectSampleExport(out, {1, 5});
}

TEST_F(QelRunTest, SearchFindsWordsInTableOrderAndExitsAsGrep) {
    // "Ohm" is in task 1's question and its answer 101; "Kelvin" nowhere.
    Result result = runQel({"search", sqlite(), "ohm", "--ignore-case", "--in", "answers"}, environment());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    // The word is in question 1 too, so a single line shows that --in answers left the questions
    // out. The page goes on after the excerpt, which the closing dots mark.
    EXPECT_EQ(result.out, "task 1 answer 101: By Ohm's law, I = U / R: U = 24 V R ...\n");

    result = runQel({"search", sqlite(), "Kelvin"}, environment());
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());

    // Every page, the same lines in the same order whatever the number of jobs.
    const Result one = runQel({"search", mdb(), "[0-9]+", "--regex", "--jobs", "1"}, environment());
    const Result four = runQel({"search", mdb(), "[0-9]+", "--regex", "--jobs", "4"}, environment());
    EXPECT_EQ(one.status, 0);
    // Two empty outputs would be equal as well; more than 20 lines make sure that the comparison
    // of one job with four has an order to get wrong.
    EXPECT_GT(one.out.count('\n'), 20);
    EXPECT_EQ(one.out, four.out);
    EXPECT_TRUE(one.out.startsWith("task 1 question 1: ")) << one.out.toStdString();

    // Tags are not text, character references are: answer 101 holds
    // "R = 6 &Omega;" and "<b>4 A</b>".
    result = runQel({"search", sqlite(), "<b>"}, environment());
    EXPECT_EQ(result.status, 1) << result.out.toStdString();
    // The searched text runs across the character reference and into the bold part, so it is found
    // only if the page is turned into plain text before matching.
    result = runQel({"search", sqlite(), QString::fromUtf8("R = 6 \u03A9 I = 24 / 6 = 4 A")}, environment());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith("task 1 answer 101: ")) << result.out.toStdString();
    // Case ignored beyond ASCII too (omega for Omega).
    result = runQel({"search", sqlite(), QString::fromUtf8("6 \u03C9 I"), "-i"}, environment());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    // The match lies at the end of the page, so here the dots stand in front and none follow; the
    // match shown keeps the page's capital omega, not the small one searched for.
    EXPECT_EQ(result.out,
              QString::fromUtf8("task 1 answer 101: ... law, I = U / R: U = 24 V R = 6 \u03A9 I = 24 / 6 = 4 A\n"));

    // An opening bracket alone is an unfinished group once --regex is given. Status 2 keeps this
    // error apart from status 1, which means that nothing was found.
    result = runQel({"search", sqlite(), "(", "--regex"}, environment());
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains("invalid regular expression")) << result.err.toStdString();
}

// The sample's odd rows (two empty pages, two of a few bytes) are warnings
// under the right prefix; another prefix is judged wrong without a line per row.
TEST_F(QelRunTest, VerifyPassesTheSampleAndBlamesAnotherPrefix) {
    // The 19 rows are 6 questions and 13 answers: 15 + 2 + 2 = 19. The last line counts 17 pages
    // because the 2 empty ones are not checked, while the 2 short ones are. Warnings alone leave
    // the status at 0.
    Result result = runQel({"verify", mdb()}, environment());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out,
              "task 2 question 2: warning: empty\n"
              "task 3 question 3: warning: empty\n"
              "task 3 answer 107: warning: too short to judge (3 bytes)\n"
              "task 3 answer 108: warning: too short to judge (8 bytes)\n"
              "Checked 19 rows: 15 pages of text, 0 binary, 2 too short to judge, 2 empty, 0 without a key.\n"
              "The ContentKeyPrefix (from environment variable QEL_CONTENT_KEY_PREFIX) is right: 17 of the 17 "
              "pages checked read as text.\n");

    QProcessEnvironment wrong = environment();
    // Replaces the first character and keeps the length, so the prefix is not turned down as
    // malformed with status 2 but tried on the pages and judged by what they decipher to.
    wrong.insert("QEL_CONTENT_KEY_PREFIX", "0" + SamplePrefix.mid(1));
    result = runQel({"verify", sqlite()}, wrong);
    EXPECT_EQ(result.status, 1);
    // The line for a single row starts with "task ", so its absence shows that only the summary
    // was printed. In that summary the 15 text pages move to binary, while the short and empty
    // counts stay as they were.
    EXPECT_FALSE(result.out.contains("task ")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("Checked 19 rows: 0 pages of text, 15 binary, 2 too short to judge, 2 empty"))
        << result.out.toStdString();
    EXPECT_TRUE(
        result.out.contains("The ContentKeyPrefix (from environment variable QEL_CONTENT_KEY_PREFIX) is wrong: "))
        << result.out.toStdString();
}

TEST_F(QelRunTest, InfoNeedsNoPrefixAndChangesNothing) {
    QFile::setPermissions(sqlite(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The whole file is compared byte by byte after the first info run, so that run may report the
    // missing TaskID index but must not add it.
    const QByteArray before = readFile(sqlite());
    QProcessEnvironment noPrefix = cleanEnvironment(home());
    Result result = runQel({"info", sqlite()}, noPrefix);
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QRegularExpression("Engine: +SQLite"))) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QRegularExpression("t_Tasks +6 rows")));
    EXPECT_TRUE(result.out.contains(QRegularExpression("t_Answers +13 rows")));
    EXPECT_TRUE(result.out.contains(QRegularExpression("TaskID index: +no"))) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("not needed"));
    EXPECT_EQ(readFile(sqlite()), before);
    {
        // The inner block destroys the connection object and the query before removeDatabase is
        // called, which Qt requires; otherwise it warns that the connection is still in use. The
        // other tests that open a database follow the same pattern.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "index");
        db.setDatabaseName(sqlite());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec("CREATE INDEX t_Answers_TaskID ON t_Answers(TaskID)"));
    }
    QSqlDatabase::removeDatabase("index");
    result = runQel({"info", sqlite()}, noPrefix);
    EXPECT_TRUE(result.out.contains(QRegularExpression("TaskID index: +yes"))) << result.out.toStdString();

    // Only the password is added; the prefix stays unset, so info has to open the Jet file and
    // count its rows without deciphering a page.
    noPrefix.insert("QEL_DATABASE_PASSWORD", SamplePassword);
    result = runQel({"info", mdb()}, noPrefix);
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QRegularExpression("Engine: +Jet")));
    EXPECT_TRUE(result.out.contains(QRegularExpression("Password: +needed")));
    EXPECT_TRUE(result.out.contains(QRegularExpression("t_Answers +13 rows")));
}

TEST_F(QelRunTest, PrefixFromTheSettingsFileOnlyWhenItIsPrivate) {
    // Lies below the home directory handed to cleanEnvironment, so the program finds this file and
    // not the settings of whoever runs the tests.
    const QString settings = home() + "/.config/qel-viewer/viewer.ini";
    QDir().mkpath(QFileInfo(settings).path());
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("ContentKeyPrefix=\"" + SamplePrefix + "\"\n").toUtf8());
    file.close();
    // The mode of a newly created file depends on the umask, so it is set to 0600 explicitly
    // before the run that must accept it.
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Result result = runQel({"verify", sqlite()}, cleanEnvironment(home()));
    EXPECT_EQ(result.status, 0) << result.err.toStdString();

    // The content stays the same and only the read bit for others is added (0604), so the refusal
    // can come from nothing but the mode.
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    result = runQel({"verify", sqlite()}, cleanEnvironment(home()));
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains("chmod 600")) << result.err.toStdString();
}

// One row of the table below: a command line, the change made to the environment, and the status
// and message expected from it.
struct BadInput {
    const char* name;
    QStringList arguments;    // "@" stands for the test's directory
    // "short prefix" is understood as well. The loop compares this text with the names that need a
    // change; "sample" matches none of them and leaves the environment as it is.
    const char* environment;  // "sample", "no prefix", "wrong password"
    int status;
    // A fragment to be found somewhere in standard error, not the full text, so the wording around
    // it may change.
    const char* message;
};

TEST_F(QelRunTest, BadInputsAreRefusedWithAClearMessage) {
    QFile notDatabase(path("notes.txt"));
    ASSERT_TRUE(notDatabase.open(QIODevice::WriteOnly));
    notDatabase.write("just some text, not a database\n");
    notDatabase.close();
    QDir().mkpath(path("full"));
    QFile existing(path("full/keep.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QDir().mkpath(path("locked"));
    // Without the write bit the owner can enter and list the directory but create nothing in it,
    // so making locked/out has to fail.
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool root = geteuid() == 0;

    // Every case expects status 2. The case with tasks 2 and 99 mixes an Id that exists with one
    // that does not: the whole export must be refused, not cut down to task 2. Cases that could
    // create a directory mostly aim at @/out, which the loop looks for after each run.
    const QVector<BadInput> cases = {
        {"missing database", {"export", "@/nothing.sqlite", "@/out"}, "sample", 2, "does not exist"},
        {"not a database", {"verify", "@/notes.txt"}, "sample", 2, "is not a database"},
        {"wrong password", {"export", mdb(), "@/out"}, "wrong password", 2, "password"},
        {"missing prefix without a terminal",
         {"search", "@/sample.sqlite", "x"},
         "no prefix",
         2,
         "ContentKeyPrefix is not set"},
        {"prefix of the wrong length", {"verify", "@/sample.sqlite"}, "short prefix", 2, "32 printable ASCII"},
        {"DIR inside a read-only directory",
         {"export", "@/sample.sqlite", "@/locked/out"},
         "sample",
         2,
         "Cannot export into"},
        {"DIR is a file", {"export", "@/sample.sqlite", "@/notes.txt"}, "sample", 2, "not a directory"},
        {"existing DIR without --force", {"export", "@/sample.sqlite", "@/full"}, "sample", 2, "not empty"},
        {"unknown task Id",
         {"export", "@/sample.sqlite", "@/out", "--task", "2", "--task", "99"},
         "sample",
         2,
         "no task with Id 99"},
        {"task Id not a number", {"export", "@/sample.sqlite", "@/out", "--task", "two"}, "sample", 2, "two"},
        {"unknown subcommand", {"frobnicate"}, "sample", 2, "frobnicate"},
        {"bad --in", {"search", "@/sample.sqlite", "x", "--in", "titles"}, "sample", 2, "titles"},
    };
    for (const BadInput& bad : cases) {
        if (QString(bad.name).contains("read-only") && root) continue;  // root may write anywhere
        SCOPED_TRACE(bad.name);
        QStringList arguments;
        // Works on a copy because replace edits in place and the table is const. Each "@" in an
        // argument is replaced, also one within a path returned by mdb(), so the character cannot
        // be used for anything else.
        for (const QString& argument : bad.arguments) arguments << QString(argument).replace("@", FDir.path());
        // Taken anew for each case, so a removed prefix or a wrong password does not carry over to
        // the next one. The local variable hides the method of the same name, hence this->.
        QProcessEnvironment environment = this->environment();
        if (QString(bad.environment) == "no prefix")
            environment.remove("QEL_CONTENT_KEY_PREFIX");
        else if (QString(bad.environment) == "short prefix")
            environment.insert("QEL_CONTENT_KEY_PREFIX", "too short");
        else if (QString(bad.environment) == "wrong password")
            environment.insert("QEL_DATABASE_PASSWORD", "Not-The-One-9");
        const Result result = runQel(arguments, environment);
        EXPECT_EQ(result.status, bad.status) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(bad.message)) << result.err.toStdString();
        // Nothing is left behind by a refused export.
        EXPECT_FALSE(QFile::exists(path("out")));
        // Looked at after each case, not only the one that names this directory: keep.txt must
        // remain its single file.
        EXPECT_EQ(QDir(path("full")).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.txt"});
    }
    // Gives the write bit back, without which an entry that did get into the directory could not
    // be deleted when the temporary directory is cleaned up.
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The disk fills up half-way: the run stops with the system's reason, every
// page file present is whole, no temporary file is left, no index.html.
TEST_F(QelRunTest, AnExportThatFailsHalfWayLeavesOnlyWholeFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a small file system of its own (mount as root)";
    const QString small = path("small");
    QDir().mkpath(small);
    // 24 KiB: a few files of 4 KiB blocks, not all twelve of the sample's.
    if (mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=24k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // A subdirectory that does not exist yet, so the program creates it inside the small file
    // system and its pages draw on the 24 KiB.
    const QString out = small + "/out";
    const Result result = runQel({"export", sqlite(), out, "--jobs", "2"}, environment());
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains("No space left on device")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("Stopped")) << result.err.toStdString();
    // Which pages fit before the space runs out is not fixed, so the loop checks whatever is
    // present instead of a set list. Hidden files are listed so that a temporary one would be
    // seen.
    const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(left.contains("index.html"));
    for (const QString& name : left) {
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        EXPECT_EQ(readFile(QDir(out).filePath(name)), readFile(dataPath("sample/expected/" + name)))
            << name.toStdString();
    }
    // Has to happen before the fixture is destroyed, as a mounted directory cannot be removed. The
    // checks since the mount are all EXPECT, which do not leave the function; an ASSERT among them
    // could skip this line.
    umount(QFile::encodeName(small).constData());
}

// Rows whose Id is not a whole number: no page, no file, a warning that says
// why, exit status 1; every other task is exported.
TEST_F(QelRunTest, ExportLeavesOutRowsWithoutAKey) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(sqlite());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // Ordinary Id columns (the sample's are rowid aliases, integers only).
        for (const char* table : {"t_Tasks", "t_Answers"}) {
            // CREATE TABLE AS copies names and values but not the primary key. An INTEGER PRIMARY
            // KEY column would refuse 2.5 and 'x', and the updates below would fail.
            ASSERT_TRUE(query.exec(QString("CREATE TABLE copy AS SELECT * FROM %1").arg(table)));
            ASSERT_TRUE(query.exec(QString("DROP TABLE %1").arg(table)));
            ASSERT_TRUE(query.exec(QString("ALTER TABLE copy RENAME TO %1").arg(table)));
        }
        ASSERT_TRUE(query.exec("UPDATE t_Tasks SET Id = NULL WHERE Id = 6"));
        // The copied column still prefers integers, but SQLite keeps 2.5 as a real number because
        // a conversion would lose the fraction.
        ASSERT_TRUE(query.exec("UPDATE t_Tasks SET Id = 2.5 WHERE Id = 2"));
        ASSERT_TRUE(query.exec("UPDATE t_Answers SET Id = 'x' WHERE Id = 101"));
    }
    QSqlDatabase::removeDatabase("fixture");

    const QString out = path("out");
    const Result result = runQel({"export", sqlite(), out}, environment());
    // The run is neither a full success (0) nor refused (2): the remaining tasks are written, and
    // 1 tells a script that something was left out.
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("its Id is NULL")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("its Id 2.5 is not a whole number")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("an answer of task 1 left out of 1.ans.htm: its Id is text"))
        << result.err.toStdString();
    // Tasks 3, 4 and 5 are untouched by the updates and must match in full; 2 and 6 lost their
    // keys, and task 1 lacks one answer, so these are checked separately.
    for (int id : {3, 4, 5})
        for (const char* kind : {"ques", "ans"}) {
            const QString name = QString("%1.%2.htm").arg(id).arg(kind);
            EXPECT_EQ(readFile(QDir(out).filePath(name)), readFile(dataPath("sample/expected/" + name)));
        }
    EXPECT_FALSE(QFile::exists(QDir(out).filePath("2.ques.htm")));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath("6.ques.htm")));
    // Task 1's answers without answer 101's page.
    const QByteArray answers = readFile(QDir(out).filePath("1.ans.htm"));
    // Answer 101 comes first in the expected file, so without it the rest must be the tail of that
    // file, and shorter than the whole.
    EXPECT_TRUE(readFile(dataPath("sample/expected/1.ans.htm")).endsWith(answers));
    EXPECT_LT(answers.size(), readFile(dataPath("sample/expected/1.ans.htm")).size());
}

// A database of many batches, answers stored round-robin across tasks: the
// output keeps table order whatever the number of jobs, and a task's answers
// file holds its answers in table order; so does that of a task too large for
// one batch (the last one, whose pages have no word searched for).
TEST_F(QelRunTest, ManyBatchesKeepTableOrderWhateverTheJobs) {
    constexpr int Tasks = 300;
    constexpr int AnswersPerTask = 10;
    constexpr int LargeTask = Tasks + 1;
    constexpr int LargeTaskAnswers = 2500;
    const QString file = path("many.sqlite");
    // Uses the same prefix that environment() gives to the program, so that the rows made here can
    // be deciphered by it.
    qel::PageDecipherer cipher(SamplePrefix.toStdString());
    // The Id given must be the one stored in the row, since the page is enciphered for that Id.
    // The length is passed along because enciphered bytes may include zeros, at which a plain C
    // string would end.
    const auto stored = [&](int id, const QString& page) {
        const std::string bytes = cipher.encipher(id, page.toStdString());
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "many");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("CREATE TABLE t_Tasks (Id INTEGER PRIMARY KEY, HtmlContCmpr BLOB, HtmlImgCont BLOB)"));
        // Id is deliberately not a primary key here: SQLite would then store the rows by Id, and
        // table order and Id order would be the same thing. As it stands, rows are scanned in the
        // order of insertion.
        ASSERT_TRUE(query.exec("CREATE TABLE t_Answers (Id INTEGER, TaskID INTEGER, HtmlContCmpr BLOB)"));
        // One transaction around all 5801 inserts; otherwise SQLite would commit, and sync the
        // file, after each of them.
        db.transaction();
        query.prepare("INSERT INTO t_Tasks VALUES (?, ?, x'')");
        for (int task = 1; task <= Tasks; ++task) {
            query.addBindValue(task);
            query.addBindValue(stored(task, QString("<p>Question of task %1: which word?</p>").arg(task)));
            ASSERT_TRUE(query.exec());
        }
        query.addBindValue(LargeTask);
        query.addBindValue(stored(LargeTask, "<p>The large task</p>"));
        ASSERT_TRUE(query.exec());
        // Answer Ids fall as the table goes on, so table order is not Id order.
        query.prepare("INSERT INTO t_Answers (Id, TaskID, HtmlContCmpr) VALUES (?, ?, ?)");
        // Round 0 gives task 1 the Id 100000 and task 300 the Id 99701; round 1 goes on with 99700
        // for task 1. The last Id is 97001, so these never meet the large task's Ids, which start
        // at 200000.
        int id = 100000;
        for (int round = 0; round < AnswersPerTask; ++round)
            for (int task = 1; task <= Tasks; ++task, --id) {
                query.addBindValue(id);
                query.addBindValue(task);
                query.addBindValue(stored(id, QString("<li>answer %1 to task %2: a word</li>").arg(id).arg(task)));
                ASSERT_TRUE(query.exec());
            }
        // These rows follow one another in the table, unlike the others, which are spread over the
        // tasks.
        for (int i = 0; i < LargeTaskAnswers; ++i) {
            query.addBindValue(200000 + i);
            query.addBindValue(LargeTask);
            query.addBindValue(stored(200000 + i, QString("<li>long %1</li>").arg(i)));
            ASSERT_TRUE(query.exec());
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("many");

    QString expected;
    for (int task = 1; task <= Tasks; ++task)
        expected += QString("task %1 question %1: Question of task %1: which word?\n").arg(task);
    // Repeats the insertion loop with the same falling Ids. All questions come before the first
    // answer, which makes 300 + 3000 = 3300 lines.
    for (int round = 0, id = 100000; round < AnswersPerTask; ++round)
        for (int task = 1; task <= Tasks; ++task, --id)
            expected += QString("task %1 answer %2: answer %2 to task %1: a word\n").arg(task).arg(id);
    for (const char* jobs : {"1", "2", "4"}) {
        const Result result = runQel({"search", file, "word", "--jobs", jobs}, environment());
        EXPECT_EQ(result.status, 0) << result.err.toStdString();
        // Compared inside EXPECT_TRUE so that a failure prints the first 400 characters and not
        // both texts of 3300 lines.
        EXPECT_TRUE(result.out == expected) << "--jobs " << jobs << ":\n" << result.out.left(400).toStdString();
    }

    Result one = runQel({"export", file, path("one"), "--jobs", "1"}, environment());
    Result three = runQel({"export", file, path("three"), "--jobs", "3"}, environment());
    EXPECT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_EQ(three.status, 0) << three.err.toStdString();
    for (int task : {1, 150, 300}) {
        QByteArray answers;
        for (int round = 0; round < AnswersPerTask; ++round) {
            // Undoes the falling count: each round uses up 300 Ids, one for each task. Task 150 in
            // round 2 gets 100000 - 600 - 149 = 99251.
            const int id = 100000 - round * Tasks - (task - 1);
            answers += QString("<li>answer %1 to task %2: a word</li>").arg(id).arg(task).toUtf8();
        }
        const QString name = QString("%1.ans.htm").arg(task);
        EXPECT_EQ(readFile(QDir(path("one")).filePath(name)), answers) << task;
        EXPECT_EQ(readFile(QDir(path("three")).filePath(name)), answers) << task;
    }
    QByteArray longAnswers;
    for (int i = 0; i < LargeTaskAnswers; ++i) longAnswers += QString("<li>long %1</li>").arg(i).toUtf8();
    EXPECT_TRUE(readFile(QDir(path("one")).filePath("301.ans.htm")) == longAnswers);
    EXPECT_TRUE(readFile(QDir(path("three")).filePath("301.ans.htm")) == longAnswers);
    // 301 tasks with two files each and the index: 603 files.
    EXPECT_EQ(QDir(path("three")).entryList(QDir::Files).size(), 2 * LargeTask + 1);
    EXPECT_EQ(readFile(QDir(path("one")).filePath("index.html")), readFile(QDir(path("three")).filePath("index.html")));

    // Ctrl+C: stopped (held still while the signal arrives) as soon as the
    // directory exists, then let go.
    QProcess process;
    process.setProcessEnvironment(environment());
    // Started through QProcess directly because the test needs the process Id while the program is
    // still running, in order to send it signals.
    process.start(QStringLiteral(QEL_PROGRAM), {"export", file, path("stopped")});
    ASSERT_TRUE(process.waitForStarted());
    while (!QFileInfo::exists(path("stopped")) && process.state() == QProcess::Running) usleep(200);
    ::kill(pid_t(process.processId()), SIGSTOP);
    ::kill(pid_t(process.processId()), SIGINT);
    ::kill(pid_t(process.processId()), SIGCONT);
    ASSERT_TRUE(process.waitForFinished(60000));
    // A process that the signal itself had ended would count as CrashExit. NormalExit means the
    // program handled the interrupt and left by itself, with 130, the shell's convention of 128
    // plus signal number 2.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains("interrupted") && err.contains("Stopped")) << err.toStdString();
    const QStringList left = QDir(path("stopped")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(left.contains("index.html"));
    for (const QString& name : left) {
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        // The finished export with one job serves as the reference: a page that was written before
        // the stop must equal its counterpart there, however many there are.
        EXPECT_EQ(readFile(QDir(path("stopped")).filePath(name)), readFile(QDir(path("one")).filePath(name)));
    }
}

TEST_F(QelRunTest, EverySubcommandHasHelpAndTheProgramAVersion) {
    for (const char* command : {"info", "export", "search", "verify"}) {
        const Result result = runQel({command, "--help"}, environment());
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_TRUE(result.out.contains("Example: qel " + QString(command))) << result.out.toStdString();
    }
    Result result = runQel({"--help"}, environment());
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.contains("export") && result.out.contains("verify"));
    result = runQel({"--version"}, environment());
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.startsWith("qel ")) << result.out.toStdString();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Has to exist before a test opens a database, as Qt's SQL module needs an application object
    // to load its drivers.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
