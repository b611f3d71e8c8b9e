// qel key and the bank's own keys in qel: a kept prefix used for its bank,
// where it is kept said without it, handed over only on purpose, forgotten.

#include "keys/BankKeys.h"
#include "tests/support/QelRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qeltest;
using namespace qel::keys;

namespace {

class QelKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        QDir().mkpath(FDir.filePath("home"));
        ASSERT_TRUE(QFile::copy(dataPath("sample/sample.sqlite"), bank()));
        // No session bus: the owner-only file beside the settings.
        FEnvironment = cleanEnvironment(FDir.filePath("home"));
        FEnvironment.remove("DBUS_SESSION_BUS_ADDRESS");
    }

    QString bank() const { return FDir.filePath("bank.sqlite"); }
    QString store() const { return FDir.filePath("home/.config/qel-viewer/bank-keys"); }
    Result qel(const QStringList& arguments) const { return runQel(arguments, FEnvironment); }

    QTemporaryDir FDir;
    QProcessEnvironment FEnvironment;
};

TEST_F(QelKeyTest, aKeptPrefixServesItsBankUntilForgotten) {
    fileBankKeys(store())->remember(BankId::of(bank()), SecretKind::ContentKeyPrefix, SamplePrefix);

    EXPECT_EQ(qel({"verify", bank()}).status, 0);
    const Result where = qel({"key", bank()});
    EXPECT_EQ(where.status, 0) << where.err.toStdString();
    EXPECT_TRUE(where.out.contains("the owner-only file " + store())) << where.out.toStdString();
    EXPECT_TRUE(where.out.contains("Content key prefix: kept")) << where.out.toStdString();
    const Result info = qel({"info", bank()});
    EXPECT_TRUE(info.out.contains(QRegularExpression("Keys kept in: +the owner-only file"))) << info.out.toStdString();

    for (const Result& result : {where, info}) EXPECT_FALSE((result.out + result.err).contains(SamplePrefix));

    const Result refused = qel({"key", "export", bank()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(refused.out.contains(SamplePrefix));
    EXPECT_TRUE(refused.err.contains("--stdout")) << refused.err.toStdString();
    // Handed over as a script takes it, into a file (runQel fails any output holding the prefix).
    QProcess handed;
    handed.setProcessEnvironment(FEnvironment);
    handed.setStandardInputFile(QProcess::nullDevice());
    handed.setStandardOutputFile(FDir.filePath("prefix.txt"));
    handed.start(QStringLiteral(QEL_PROGRAM), {"key", "export", bank(), "--stdout"});
    ASSERT_TRUE(handed.waitForFinished(60000));
    EXPECT_EQ(handed.exitCode(), 0);
    EXPECT_EQ(readFile(FDir.filePath("prefix.txt")), (SamplePrefix + "\n").toLatin1());

    EXPECT_EQ(qel({"key", "forget", bank()}).status, 0);
    EXPECT_TRUE(qel({"key", bank()}).out.contains("Content key prefix: not kept"));
    const Result unkeyed = qel({"verify", bank()});
    EXPECT_EQ(unkeyed.status, 2);
    EXPECT_TRUE(unkeyed.err.contains("ContentKeyPrefix is not set")) << unkeyed.err.toStdString();
}

TEST_F(QelKeyTest, anUnknownActionIsNamed) {
    const Result result = qel({"key", "show", bank()});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains("unknown action \"show\"")) << result.err.toStdString();
}

}  // namespace

namespace {

// On a terminal (script(1) gives qel one) a refused password is asked again
// with the bank's message, three times in all.
TEST_F(QelKeyTest, aRefusedPasswordIsAskedAgainOnATerminal) {
    const QString jet = FDir.filePath("sample.mdb");
    ASSERT_TRUE(QFile::copy(dataPath("jet/sample.mdb"), jet));
    const auto run = [&](const QByteArray& typed) {
        QProcess process;
        process.setProcessEnvironment(FEnvironment);
        process.start("script", {"-qec", QStringLiteral(QEL_PROGRAM) + " info '" + jet + "'", "/dev/null"});
        process.write(typed);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    };
    const auto [right, rightOut] = run("one\ntwo\n" + SamplePassword.toLatin1() + "\n");
    EXPECT_EQ(right, 0) << rightOut.toStdString();
    EXPECT_EQ(rightOut.count("DatabasePassword:"), 3) << rightOut.toStdString();
    EXPECT_EQ(rightOut.count("does not match"), 2) << rightOut.toStdString();
    EXPECT_TRUE(rightOut.contains("t_Answers"));

    const auto [wrong, wrongOut] = run("one\ntwo\nthree\n" + SamplePassword.toLatin1() + "\n");
    EXPECT_EQ(wrong, 2);
    EXPECT_EQ(wrongOut.count("DatabasePassword:"), 3) << wrongOut.toStdString();
    EXPECT_FALSE(wrongOut.contains("t_Answers"));
}

}  // namespace
