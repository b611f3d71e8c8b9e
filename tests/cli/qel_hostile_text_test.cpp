// Text from outside on qel's output: control characters from pages, captions,
// table names, Ids and messages never reach the terminal raw; and a page that a
// regular expression cannot be searched through to its end is never reported
// as one without a match.

#include "cli/TerminalText.h"
#include "pages/PageCipher.h"
#include "tests/support/QelRun.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel;
using namespace qeltest;

namespace {

// The one escaping rule, by the bytes that matter to a terminal.
TEST(TerminalSafe, ControlCharactersEscapedTheRestKept) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain text, tab\tkept", "plain text, tab\tkept"},
        {"title \x1b]0;owned\x07 here", "title \\x1b]0;owned\\x07 here"},
        {"one\nline\r", "one\\x0aline\\x0d"},
        {"del \x7f", "del \\x7f"},
        {"C1 CSI \xc2\x9b"
         "2J",
         "C1 CSI \\u009b2J"},
        {"caf\xc3\xa9 \xd0\x96 \xe2\x82\xac", "caf\xc3\xa9 \xd0\x96 \xe2\x82\xac"},  // letters of any alphabet
        {std::string("nul \0 end", 9), "nul \\x00 end"},
    };
    for (const auto& c : cases) EXPECT_EQ(terminalSafe(c.text), c.shown) << c.shown;
}

class QelHostileTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        QFile::copy(dataPath("sample/sample.sqlite"), bank());
        QFile::setPermissions(bank(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QString bank() const { return FDir.filePath("bank.sqlite"); }
    QProcessEnvironment environment() const { return sampleEnvironment(FDir.filePath("home")); }

    // Runs statements on the bank; `page` is bound, enciphered for row `id`.
    void change(const QStringList& statements, int id = 0, const std::string& page = {}) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(bank());
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            for (const QString& statement : statements) {
                ASSERT_TRUE(query.prepare(statement)) << statement.toStdString();
                if (statement.contains('?')) {
                    const std::string stored = qel::PageDecipherer(SamplePrefix.toStdString()).encipher(id, page);
                    query.addBindValue(QByteArray(stored.data(), qsizetype(stored.size())));
                }
                ASSERT_TRUE(query.exec()) << statement.toStdString();
            }
        }
        QSqlDatabase::removeDatabase("fixture");
    }

    QTemporaryDir FDir;
};

bool raw(const QString& text) {
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != '\n' && c != '\t') || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) return true;
    return false;
}

// A page, a caption, a table's name and an Id carrying ESC, BEL and a newline:
// each shown escaped on its own line, on standard output and standard error.
TEST_F(QelHostileTextTest, OutsideTextIsEscapedOnEveryLine) {
    change({"UPDATE t_Tasks SET HtmlContCmpr = ? WHERE Id = 2"}, 2,
           "<p>A beacon \x1b]0;owned\x07 rings \xc2\x9b"
           "2J here</p>");
    // An ordinary Id column (the sample's is a rowid alias, integers only).
    change({"UPDATE t_Tasks SET Caption = 'beacon' || char(10) || 'task 9 question 9: forged' WHERE Id = 3",
            "CREATE TABLE copy AS SELECT * FROM t_Answers", "DROP TABLE t_Answers",
            "ALTER TABLE copy RENAME TO t_Answers", "UPDATE t_Answers SET Id = 'x' || char(27) || '[2J' WHERE Id = 101",
            "CREATE TABLE \"evil" + QString(QChar(27)) + "[31mred" + QString(QChar(7)) + "\" (x)"});

    Result search = runQel({"search", bank(), "beacon"}, environment());
    EXPECT_EQ(search.status, 2) << search.err.toStdString();  // the row without a key
    EXPECT_TRUE(search.out.contains("task 2 question 2: A beacon \\x1b]0;owned\\x07 rings \\u009b2J here"))
        << search.out.toStdString();
    EXPECT_TRUE(search.out.contains("task 3 caption: beacon\\x0atask 9 question 9: forged"))
        << search.out.toStdString();
    EXPECT_EQ(search.out.count('\n'), 2) << search.out.toStdString();
    EXPECT_TRUE(search.err.contains("its Id is text (\"x\\x1b[2J\")")) << search.err.toStdString();

    Result verify = runQel({"verify", bank()}, environment());
    EXPECT_TRUE(verify.out.contains("\\x1b[2J")) << verify.out.toStdString();

    Result info = runQel({"info", bank()}, environment());
    EXPECT_EQ(info.status, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("evil\\x1b[31mred\\x07")) << info.out.toStdString();

    for (const Result* result : {&search, &verify, &info}) {
        EXPECT_FALSE(raw(result->out)) << result->out.toStdString();
        EXPECT_FALSE(raw(result->err)) << result->err.toStdString();
    }
}

// A URI whose password holds "#" or "?" (libpq reads it up to the "@") or that
// carries sslpassword: refused or failing, qel never repeats the secret.
TEST_F(QelHostileTextTest, UriSecretsNeverRepeated) {
    for (const QString& uri : {QStringLiteral("postgresql://u:pa#Sup3rS3cret@127.0.0.1:1/bank"),
                               QStringLiteral("postgresql://u:pa?Sup3rS3cret=1@127.0.0.1:1/bank"),
                               QStringLiteral("postgresql://u@127.0.0.1:1/bank?sslpassword=Sup3rS3cret"),
                               QStringLiteral("postgresql://u:Sup3rS3cret@127.0.0.1:1/bank?sslmode=%zz")}) {
        const Result info = runQel({"info", uri}, environment());
        EXPECT_NE(info.status, 0) << uri.toStdString();
        EXPECT_FALSE(info.out.contains("S3cret")) << info.out.toStdString();
        EXPECT_FALSE(info.err.contains("S3cret")) << info.err.toStdString();
    }
}

// An expression whose backtracking meets the engine's limit on one page: that
// page named, exit status 2 (not 1, "none"), the other pages' matches kept.
TEST_F(QelHostileTextTest, APageNotSearchedToItsEndIsNamedAndNeverANoMatch) {
    change({"UPDATE t_Tasks SET HtmlContCmpr = ? WHERE Id = 4"}, 4, "<p>x" + std::string(30000, 'a') + "</p>");
    change({"UPDATE t_Answers SET HtmlContCmpr = ? WHERE Id = 101"}, 101, "<p>xa</p>");

    for (const QStringList& options : {QStringList{}, QStringList{"-l"}, QStringList{"-c"}}) {
        const Result result = runQel(QStringList{"search", bank(), "--regex", "x(a|aa)+$"} + options, environment());
        EXPECT_EQ(result.status, 2) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("task 4 question 4: the page was not searched to its end"))
            << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("task 1")) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains("1")) << result.out.toStdString();  // answer 101 of task 1 found
    }
    // A search the engine finishes stays as it was.
    const Result plain = runQel({"search", bank(), "--regex", "xa+", "--in", "answers"}, environment());
    EXPECT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_TRUE(plain.out.contains("task 1 answer 101: xa")) << plain.out.toStdString();
}

}  // namespace
