// A bank of one's own as a user makes it: qel new, filled from a folder of
// pages, read back by qel export --layout pages byte for byte; folders that are
// not right refused with the file and line and nothing written; rows deleted
// all or nothing.

#include "tests/support/QelRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qeltest;

namespace {

// Every file of a folder by its path inside it.
QMap<QString, QByteArray> filesOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

class QelBankFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        QDir().mkpath(home());
        const Result exported =
            runQel({"export", dataPath("sample/sample.sqlite"), folder(), "--layout", "pages"}, environment());
        ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    }

    QString path(const QString& name) const { return FDir.filePath(name); }
    QString home() const { return path("home"); }
    QString folder() const { return path("sample-pages"); }
    QString manifest() const { return QDir(folder()).filePath("bank.json"); }
    QProcessEnvironment environment() const { return sampleEnvironment(home()); }

    // Replaces the first occurrence of `from` in the manifest.
    void editManifest(const QByteArray& from, const QByteArray& to) {
        QByteArray text = readFile(manifest());
        const int at = text.indexOf(from);
        ASSERT_GE(at, 0) << from.toStdString();
        text.replace(at, from.size(), to);
        ASSERT_TRUE(writeFile(manifest(), text));
    }

    QTemporaryDir FDir;
};

TEST_F(QelBankFilesTest, ExportedFolderHoldsEveryPageAndTheManifestInTableOrder) {
    const QMap<QString, QByteArray> files = filesOf(folder());
    EXPECT_EQ(files.size(), 6 + 13 + 1);
    const QByteArray text = files.value("bank.json");
    EXPECT_TRUE(text.startsWith("{\n\"tasks\": [\n{\"Caption\":")) << text.toStdString();
    EXPECT_LT(text.indexOf("\"Id\":1,"), text.indexOf("\"Id\":2,"));
    EXPECT_TRUE(text.contains("{\"Caption\":\"I = U / R = 4 A\",\"Id\":101,\"IsRight\":true,\"TaskID\":1}"))
        << text.toStdString();
    // The deciphered page as the viewer's own export has it.
    EXPECT_TRUE(readFile(dataPath("sample/expected/1.ques.htm")).contains(files.value("tasks/1.htm")));
    EXPECT_FALSE(files.value("tasks/1.htm").isEmpty());
}

// qel new, the folder imported, exported again: the same files, byte for byte.
TEST_F(QelBankFilesTest, NewBankFilledFromFolderExportsTheSameFiles) {
    const QString bank = path("mine.sqlite");
    const Result made = runQel({"new", bank}, environment());
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    const Result imported = runQel({"import", folder(), bank}, environment());
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    const Result again = runQel({"export", bank, path("again"), "--layout", "pages"}, environment());
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(filesOf(path("again")), filesOf(folder()));
    // The new bank holds the pages under its prefix, as the viewer's export reads them.
    const Result viewerExport = runQel({"export", bank, path("viewer")}, environment());
    ASSERT_EQ(viewerExport.status, 0) << viewerExport.err.toStdString();
    EXPECT_EQ(readFile(path("viewer/1.ans.htm")), readFile(dataPath("sample/expected/1.ans.htm")));
}

// Without a prefix set, qel new draws one, keeps it as the bank's own key and
// never shows it; every later command on the bank finds it there.
TEST_F(QelBankFilesTest, NewBankWithoutPrefixKeepsAFreshOneUnseen) {
    const QProcessEnvironment clean = cleanEnvironment(home());
    const QString keysFile = QDir(home()).filePath(".config/qel-viewer/bank-keys");
    QStringList prefixes;
    for (const char* name : {"fresh.sqlite", "fresh2.sqlite"}) {
        const Result made = runQel({"new", path(name)}, clean);
        ASSERT_EQ(made.status, 0) << made.err.toStdString();
        EXPECT_TRUE(made.err.contains("the key kept for")) << made.err.toStdString();
        // The kept value, as the file holds it (base64).
        const QList<QByteArray> lines = readFile(keysFile).split('\n');
        ASSERT_GE(lines.size(), 2) << readFile(keysFile).toStdString();
        const QByteArray prefix = QByteArray::fromBase64(lines[lines.size() - 2].split('\t').value(2));
        ASSERT_EQ(prefix.size(), 32);
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{32}$").match(QString::fromLatin1(prefix)).hasMatch());
        EXPECT_FALSE(made.out.contains(QString::fromLatin1(prefix)));
        EXPECT_FALSE(made.err.contains(QString::fromLatin1(prefix)));
        prefixes << QString::fromLatin1(prefix);
    }
    EXPECT_EQ(modeOf(keysFile) & 0777, mode_t(0600));
    EXPECT_NE(prefixes[0], prefixes[1]);
    EXPECT_NE(prefixes[0], SamplePrefix);

    // Filled from the folder and read back under that key alone.
    const Result imported = runQel({"import", folder(), path("fresh2.sqlite")}, clean);
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    ASSERT_EQ(runQel({"export", path("fresh2.sqlite"), path("back"), "--layout", "pages"}, clean).status, 0);
    EXPECT_EQ(filesOf(path("back")), filesOf(folder()));
}

TEST_F(QelBankFilesTest, NewRefusesAFileThatHoldsData) {
    const QString bank = path("taken.sqlite");
    ASSERT_TRUE(QFile::copy(dataPath("sample/sample.sqlite"), bank));
    const QByteArray before = fileChecksum(bank);
    const Result result = runQel({"new", bank}, environment());
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.startsWith("qel: error:")) << result.err.toStdString();
    EXPECT_EQ(fileChecksum(bank), before);
}

// A folder that is not right: an error naming the file (and the manifest's
// line), and nothing written, neither into an existing bank nor as a new one.
TEST_F(QelBankFilesTest, FolderThatIsNotRightIsRefusedNamingFileAndLine) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* expected;
    };
    const QString page4 = QDir(folder()).filePath("tasks/4.htm");
    const Case cases[] = {
        {"a page no row names", [&] { ASSERT_TRUE(writeFile(QDir(folder()).filePath("answers/999.htm"), "x")); },
         "answers/999.htm: no row of bank.json names this page"},
        {"a row without its page", [&] { ASSERT_TRUE(QFile::remove(page4)); }, "bank.json:6: its page tasks/4.htm"},
        {"a task Id twice", [&] { editManifest("\"Id\":2,", "\"Id\":1,"); },
         "bank.json:4: the task Id 1 is given twice"},
        {"an answer Id twice", [&] { editManifest("\"Id\":102,", "\"Id\":101,"); }, "the answer Id 101 is given twice"},
        {"an answer without its task", [&] { editManifest("\"TaskID\":1}", "\"TaskID\":77}"); },
         "the answer's task 77 is not among the tasks"},
        {"IsRight that is no truth value", [&] { editManifest("\"IsRight\":true", "\"IsRight\":\"maybe\""); },
         "\"IsRight\" must be true or false"},
        {"not JSON", [&] { editManifest("],", "]"); }, "bank.json:"},
    };
    const QString existing = path("existing.sqlite");
    ASSERT_TRUE(QFile::copy(dataPath("sample/sample.sqlite"), existing));
    QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(runQel({"delete", existing, "--task", "1", "--with-answers"}, environment()).status, 0);
    const QByteArray before = fileChecksum(existing);
    const QMap<QString, QByteArray> pristine = filesOf(folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        for (const QString& bank : {existing, path("new.sqlite")}) {
            const Result result = runQel({"import", folder(), bank}, environment());
            EXPECT_EQ(result.status, 2);
            EXPECT_TRUE(result.err.startsWith("qel: error:")) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.expected))) << result.err.toStdString();
        }
        EXPECT_EQ(fileChecksum(existing), before);
        EXPECT_FALSE(QFile::exists(path("new.sqlite")));
        // Back to the folder as exported.
        QDir(folder()).removeRecursively();
        for (auto file = pristine.begin(); file != pristine.end(); ++file) {
            QDir().mkpath(QFileInfo(QDir(folder()).filePath(file.key())).absolutePath());
            ASSERT_TRUE(writeFile(QDir(folder()).filePath(file.key()), file.value()));
        }
    }
    // An Id the bank already has: told at the manifest's line, nothing written.
    const Result clash = runQel({"import", folder(), existing}, environment());
    EXPECT_EQ(clash.status, 2);
    EXPECT_TRUE(clash.err.contains("bank.json:4: Id 2 is given to two tasks")) << clash.err.toStdString();
    EXPECT_EQ(fileChecksum(existing), before);
}

// IsRight as real banks hold it: 0/1 and true/false, as numbers or words;
// rows without an Id get new ones.
TEST_F(QelBankFilesTest, IsRightWordsAndRowsWithoutIdAreTaken) {
    editManifest("\"IsRight\":true", "\"IsRight\":\"TRUE\"");
    editManifest("\"IsRight\":false", "\"IsRight\":0");
    editManifest("\"IsRight\":false", "\"IsRight\":\"false\"");
    editManifest("\"IsRight\":false", "\"IsRight\":1");
    // Answer 104 without its Id, its page named instead.
    editManifest("\"Id\":104,", "\"Page\":\"answers/104.htm\",");
    const QString bank = path("words.sqlite");
    const Result imported = runQel({"import", folder(), bank}, environment());
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    ASSERT_EQ(runQel({"export", bank, path("words"), "--layout", "pages"}, environment()).status, 0);
    const QByteArray text = readFile(QDir(path("words")).filePath("bank.json"));
    EXPECT_TRUE(text.contains("\"Id\":101,\"IsRight\":true")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"Id\":102,\"IsRight\":false")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"Id\":103,\"IsRight\":false")) << text.toStdString();
    // The new Id follows the highest one the bank has.
    EXPECT_FALSE(text.contains("\"Id\":104,")) << text.toStdString();
    EXPECT_EQ(readFile(QDir(path("words")).filePath("answers/114.htm")),
              readFile(QDir(folder()).filePath("answers/104.htm")));
}

TEST_F(QelBankFilesTest, DeleteIsAllOrNothing) {
    const QString bank = path("bank.sqlite");
    ASSERT_TRUE(QFile::copy(dataPath("sample/sample.sqlite"), bank));
    QFile::setPermissions(bank, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray before = fileChecksum(bank);
    struct Refused {
        QStringList arguments;
        const char* expected;
    };
    const Refused refused[] = {
        {{"--task", "1"}, "has 4 answer(s); give --with-answers"},
        {{"--task", "77", "--with-answers"}, "There is no task with Id 77"},
        {{"--answer", "999"}, "There is no answer with Id 999"},
        {{"--answer", "101", "--with-answers"}, "qel: error:"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.arguments.join(' ').toStdString());
        const Result result = runQel(QStringList{"delete", bank} + r.arguments, environment());
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.expected))) << result.err.toStdString();
        EXPECT_EQ(fileChecksum(bank), before);
    }
    ASSERT_EQ(runQel({"delete", bank, "--task", "1", "--with-answers"}, environment()).status, 0);
    ASSERT_EQ(runQel({"delete", bank, "--answer", "105"}, environment()).status, 0);
    ASSERT_EQ(runQel({"export", bank, path("left"), "--layout", "pages"}, environment()).status, 0);
    const QMap<QString, QByteArray> left = filesOf(path("left"));
    EXPECT_FALSE(left.contains("tasks/1.htm"));
    EXPECT_FALSE(left.contains("answers/101.htm"));
    EXPECT_FALSE(left.contains("answers/105.htm"));
    EXPECT_TRUE(left.contains("tasks/2.htm"));
    EXPECT_EQ(left.size(), 5 + 8 + 1);
}

}  // namespace

namespace {

// The other systems' files through the same commands: out of a bank and into
// a new one, every task and answer there; a file of no known kind refused.
TEST_F(QelBankFilesTest, OtherSystemsFilesGoOutAndIn) {
    for (const char* format : {"moodle", "qti", "gift"}) {
        SCOPED_TRACE(format);
        const QString file = path(QStringLiteral("bank.%1").arg(format));
        const Result exported =
            runQel({"export", dataPath("sample/sample.sqlite"), file, "--format", format}, environment());
        ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
        const QString bank = path(QStringLiteral("from-%1.sqlite").arg(format));
        const Result imported = runQel({"import", file, bank}, environment());
        ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
        EXPECT_TRUE(imported.err.contains("and 13 answer(s)")) << imported.err.toStdString();
        ASSERT_EQ(
            runQel({"export", bank, path(QStringLiteral("pages-%1").arg(format)), "--layout", "pages"}, environment())
                .status,
            0);
    }
    ASSERT_TRUE(writeFile(path("notes.txt"), "just some words\n"));
    const Result refused = runQel({"import", path("notes.txt"), path("notes.sqlite")}, environment());
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.startsWith("qel: error:")) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("notes.sqlite")));
}

}  // namespace
