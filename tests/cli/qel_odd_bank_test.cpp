// qel on a bank of odd but legitimate pages in several encodings
// (tests/support/OddBank.h): under the right prefix verify passes with
// warnings and rekey runs; under a wrong one every command stops before it
// writes or reports; words are found in their pages' own encodings and in
// the captions.

#include "tests/support/OddBank.h"
#include "tests/support/QelRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qeltest;

namespace {

// Handed to rekey as QEL_NEW_CONTENT_KEY_PREFIX, then used by expectExport() as the current prefix
// to read the pages back. It must differ from the one in sampleEnvironment(), or the rekeyed
// export would prove nothing.
const QString NewPrefix = QStringLiteral("n3W-pr3f1x.for+the|rekey~tests:Z");
const QString WrongPrefix = QStringLiteral("0123456789abcdef0123456789abcdef");
// Has to match the number of tasks writeOddBank() creates. expectExport() runs from 1 to this
// number, so a task added to the bank without raising it would go unchecked.
constexpr int Tasks = 5;

// The bank is written afresh for each test, which lets the tests rekey it, even under a wrong
// prefix with --force, without spoiling it for the others.
class QelOddBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        QDir().mkpath(home());
        writeOddBank(bank());
    }

    QString path(const QString& name) const { return FDir.filePath(name); }
    QString home() const { return path("home"); }
    QString bank() const { return path("odd.sqlite"); }
    QProcessEnvironment environment() const { return sampleEnvironment(home()); }
    // Works on a copy of environment(), where insert() replaces the prefix already set. The home
    // directory and the other variables stay the same, so two runs differ in the prefix alone.
    QProcessEnvironment withPrefix(const QString& prefix) const {
        QProcessEnvironment e = environment();
        e.insert("QEL_CONTENT_KEY_PREFIX", prefix);
        return e;
    }

    // Every task exported under the environment's prefix holds the bank's pages byte for byte.
    void expectExport(const QProcessEnvironment& environment, const QString& name) {
        // Callers give each export a name of its own, so files left by an earlier export cannot
        // stand in for ones the later run failed to write.
        const QString out = path(name);
        const Result result = runQel({"export", bank(), out}, environment);
        // An ASSERT, because after a failed export each comparison below would fail as well and
        // bury the message from qel.
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        for (int task = 1; task <= Tasks; ++task) {
            EXPECT_EQ(readFile(QDir(out).filePath(QString("%1.ques.htm").arg(task))), oddBankQuestion(task)) << task;
            EXPECT_EQ(readFile(QDir(out).filePath(QString("%1.ans.htm").arg(task))), oddBankAnswers(task)) << task;
        }
    }

    // The setting stays in force for all later runs in the test, since they share home(). The
    // search test therefore calls this only after its table: a fallback of windows-1251 would make
    // the row that expects nothing for the undeclared Cyrillic word fail.
    void writeSettings(const QByteArray& content) {
        const QString file = home() + "/.config/qel-viewer/viewer.ini";
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(writeFile(file, content));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QTemporaryDir FDir;
};

TEST_F(QelOddBankTest, UnderTheRightPrefixOddRowsAreWarningsAndEveryCommandRuns) {
    Result result = runQel({"verify", bank()}, environment());
    EXPECT_EQ(result.status, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_EQ(result.out,
              "task 5 question 5: warning: too short to judge (8 bytes)\n"
              "task 1 answer 101: warning: too short to judge (4 bytes)\n"
              "task 1 answer 102: warning: too short to judge (3 bytes)\n"
              "task 1 answer 104: warning: empty\n"
              "task 3 answer 301: warning: binary content, not text (700 bytes)\n"
              "task 5 answer 501: warning: too short to judge (2 bytes)\n"
              "Checked 15 rows: 9 pages of text, 1 binary, 4 too short to judge, 1 empty, 0 without a key.\n"
              "The ContentKeyPrefix (from environment variable QEL_CONTENT_KEY_PREFIX) is right: 13 of the 14 "
              "pages checked read as text.\n");

    expectExport(environment(), "right");
    // The captions in index.html as UTF-8: windows-1252 by default, the code
    // page given otherwise; the pages' bytes are not touched either way.
    QString index = QString::fromUtf8(readFile(path("right/index.html")));
    EXPECT_TRUE(index.contains(QString::fromUtf8("<td>Caf\xC3\xA9 cr\xC3\xA8me</td>"))) << index.toStdString();
    EXPECT_TRUE(index.contains("<td>Photosynthesis basics</td>"));
    result = runQel({"export", bank(), path("cyrillic"), "--encoding", "windows-1251", "--task", "2"}, environment());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    index = QString::fromUtf8(readFile(path("cyrillic/index.html")));
    EXPECT_TRUE(
        index.contains(QString::fromUtf8("<td>\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\xD1\x81\xD0\xB8\xD0\xBD\xD1\x82"
                                         "\xD0\xB5\xD0\xB7 \xD1\x80\xD0\xB0\xD1\x81\xD1\x82\xD0\xB5\xD0\xBD"
                                         "\xD0\xB8\xD0\xB9</td>")))
        << index.toStdString();
    EXPECT_EQ(readFile(path("cyrillic/2.ques.htm")), oddBankQuestion(2));

    // The odd rows are listed; the binary one is carried over only with --force.
    QProcessEnvironment rekey = environment();
    rekey.insert("QEL_NEW_CONTENT_KEY_PREFIX", NewPrefix);
    const QByteArray before = fileChecksum(bank());
    result = runQel({"rekey", bank()}, rekey);
    EXPECT_EQ(result.status, 1) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("1 pages (listed above) do not read as text")) << result.err.toStdString();
    EXPECT_EQ(fileChecksum(bank()), before);
    result = runQel({"rekey", bank(), "--force"}, rekey);
    EXPECT_EQ(result.status, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("answer 301: warning: binary content")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("Re-enciphered 5 task pages and 9 answer pages")) << result.out.toStdString();
    expectExport(withPrefix(NewPrefix), "rekeyed");
}

TEST_F(QelOddBankTest, UnderAWrongPrefixEveryCommandStopsBeforeWritingOrReporting) {
    const QProcessEnvironment wrong = withPrefix(WrongPrefix);
    // Taken before the first command and compared once after all the refusals, so a write by any
    // of them shows.
    const QByteArray before = fileChecksum(bank());

    Result result = runQel({"verify", bank()}, wrong);
    // The exit status differs by command: verify and rekey give 1 for a wrong prefix, export and
    // search give 2. verify also puts its verdict in the normal output, where export and search
    // use the error output.
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.contains("QEL_CONTENT_KEY_PREFIX) is wrong: ")) << result.out.toStdString();

    const QString verdict = "The ContentKeyPrefix (from environment variable QEL_CONTENT_KEY_PREFIX) is wrong: ";
    result = runQel({"export", bank(), path("out")}, wrong);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains(verdict) && result.err.contains("Nothing was exported"))
        << result.err.toStdString();
    // Not even the output directory may be there, so the prefix has to be judged before it is
    // created.
    EXPECT_FALSE(QFileInfo::exists(path("out")));
    // Run once with the default places and once with the answers alone, as each has to stop at the
    // prefix instead of reporting that nothing was found.
    for (const QStringList& search : {QStringList{"the"}, QStringList{"the", "--in", "answers"}}) {
        result = runQel(QStringList{"search", bank()} + search, wrong);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_TRUE(result.err.contains(verdict)) << result.err.toStdString();
    }
    // Captions need no key.
    result = runQel({"search", bank(), "basics", "--in", "captions"}, wrong);
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "task 1 caption: Photosynthesis basics\n");

    // Holds the wrong prefix as the current one and a usable new one, so the refusal can only be
    // about the current prefix.
    QProcessEnvironment rekey = wrong;
    rekey.insert("QEL_NEW_CONTENT_KEY_PREFIX", NewPrefix);
    result = runQel({"rekey", bank()}, rekey);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains("Nothing was changed") && result.err.contains("--force"))
        << result.err.toStdString();
    EXPECT_EQ(fileChecksum(bank()), before);

    // Told to go on regardless, each does, and says what it skipped.
    result = runQel({"export", bank(), path("forced"), "--no-check"}, wrong);
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    // Comes last on purpose: with --force rekey may write to the bank, so the checksum comparison
    // and the forced export have to be done by now.
    result = runQel({"rekey", bank(), "--force"}, rekey);
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("--force: going on although the pages do not show the current prefix right"))
        << result.err.toStdString();
}

TEST_F(QelOddBankTest, WordsFoundInThePagesOwnEncodingsAndInTheCaptions) {
    const struct {
        const char* name;
        QStringList arguments;
        // As with grep, 0 means something was found, 1 that nothing was, and 2 that the request
        // was refused.
        int status;
        QString out;  // the whole output, or its first line with "..." at the end
    } cases[] = {
        {"Cyrillic, windows-1251 declared", {QString::fromUtf8(CyrillicWord), "-i"}, 0, "task 2 question 2: ..."},
        {"Cyrillic, KOI8-R declared the http-equiv way", {QString::fromUtf8(KoiWord)}, 0, "task 2 answer 201: ..."},
        {"Greek in UTF-8, case ignored", {QString::fromUtf8(GreekWord), "-i"}, 0, "task 4 question 4: ..."},
        {"accented, windows-1252 undeclared, caption first",
         {QString::fromUtf8(AccentedWord), "-i"},
         0,
         QString::fromUtf8("task 3 caption: Caf\xC3\xA9 cr\xC3\xA8me\n...")},
        {"case kept", {QString::fromUtf8(AccentedWord)}, 1, ""},
        {"undeclared windows-1251 read as windows-1252", {QString::fromUtf8(UndeclaredCyrillicWord)}, 1, ""},
        {"undeclared windows-1251 with --encoding",
         {QString::fromUtf8(UndeclaredCyrillicWord), "--encoding", "cp1251"},
         0,
         "task 2 answer 202: ..."},
        {"answers' captions",
         {"answer", "--in", "captions"},
         0,
         "task 1 answer 101 caption: Short answer\ntask 1 answer 103 caption: Right answer\n"},
        {"tasks only", {"photosynthesis", "-i", "-l"}, 0, "1\n"},
        {"count per task", {"caf", "-i", "-c"}, 0, "task 3: 6\n"},
        {"no such encoding", {"x", "--encoding", "ebcdic"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments follow the bank's path, so each row begins with the word to look for and
        // may go on with options.
        const Result result = runQel(QStringList{"search", bank()} + c.arguments, environment());
        EXPECT_EQ(result.status, c.status) << result.err.toStdString();
        // chopped(3) takes the dots off and the rest must begin the output: "task 2 question 2:
        // ..." asks for "task 2 question 2: " and leaves the line's text open. An empty
        // expectation goes to the exact comparison and so demands no output at all.
        if (c.out.endsWith("..."))
            EXPECT_TRUE(result.out.startsWith(c.out.chopped(3))) << result.out.toStdString();
        else
            EXPECT_EQ(result.out, c.out);
    }

    // The fallback from the settings file, refused when qel does not know it.
    writeSettings("PageEncoding=windows-1251\n");
    // The same word without --encoding gave status 1 in the table above, so finding it now is the
    // work of the settings file alone.
    Result result = runQel({"search", bank(), QString::fromUtf8(UndeclaredCyrillicWord)}, environment());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith("task 2 answer 202: ")) << result.out.toStdString();
    writeSettings("PageEncoding=klingon\n");
    result = runQel({"search", bank(), "x"}, environment());
    EXPECT_EQ(result.status, 2);
    // The message has to name both the setting and its value, so that the user can find the line
    // to change.
    EXPECT_TRUE(result.err.contains("PageEncoding") && result.err.contains("klingon")) << result.err.toStdString();
}

}  // namespace
