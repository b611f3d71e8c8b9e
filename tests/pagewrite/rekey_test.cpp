// Re-enciphering every page under a new prefix: the sample reads under the new
// prefix only; a binary row among pages of text goes with them; a wrong
// current prefix, a row without a key, a failure, an interruption and a kill
// half-way all leave every row under the current prefix.

#include "pagewrite/Rekey.h"
#include "data/DataError.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/WriteTestSupport.h"

#include <QFile>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace qel;
using namespace qel::data;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

using namespace qeltest::write;
using qeltest::openDatabase;

namespace {

constexpr int SampleRows = 6 + 13;
constexpr int SamplePages = SampleRows - 2;  // task 2 has NULL, task 3 an empty value

}  // namespace

TEST(Rekey, SampleReadsUnderTheNewPrefixOnly) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    QString failure;
    ASSERT_TRUE(sampleReadsUnder(file, SamplePrefix, &failure)) << failure.toStdString();
    {
        auto db = openDatabase(file);
        qel::RekeyOptions options;
        options.jobs = 3;
        std::vector<qel::RekeyStage> stages;
        options.progress = [&](qel::RekeyStage stage, int64_t done, int64_t total) {
            EXPECT_EQ(total, SampleRows);
            EXPECT_LE(done, total);
            if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        };
        qel::Rekey rekey(*db, SamplePrefix, NewPrefix, options);
        const qel::RekeyCheck check = rekey.check();
        EXPECT_EQ(check.rows, SampleRows);
        EXPECT_EQ(check.pages, SamplePages);
        EXPECT_EQ(check.empty, 2);
        EXPECT_EQ(check.evidence.verdict(), qel::KeyVerdict::Right);
        EXPECT_TRUE(check.safe());
        const qel::RekeyResult result = rekey.rewrite();
        EXPECT_EQ(result.tasks, 4);
        EXPECT_EQ(result.answers, 13);
        EXPECT_EQ(result.verified, SamplePages);
        EXPECT_TRUE(result.verifiedEqual);
        EXPECT_EQ(stages, (std::vector<qel::RekeyStage>{qel::RekeyStage::Checking, qel::RekeyStage::Rewriting,
                                                        qel::RekeyStage::Verifying}));
    }
    EXPECT_TRUE(sampleReadsUnder(file, NewPrefix, &failure)) << failure.toStdString();
    EXPECT_EQ(pagesReadingAsBefore(file, sampleDatabase(), SamplePrefix), 0);
}

TEST(Rekey, WrongCurrentPrefixFoundBeforeWriting) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    const QString before = everything(file);
    auto db = openDatabase(file);
    qel::Rekey rekey(*db, NewPrefix, SamplePrefix, qel::RekeyOptions());
    const qel::RekeyCheck check = rekey.check();
    EXPECT_EQ(check.evidence.verdict(), qel::KeyVerdict::Wrong);
    EXPECT_FALSE(check.safe());
    // Every page but those of a few bytes looks like random bytes.
    EXPECT_EQ(check.evidence.pages(qel::PageLook::Binary), SamplePages - 2);
    EXPECT_EQ(check.listed.size(), size_t(check.odd));
    EXPECT_EQ(check.listed.front().table, qel::PageTable::Tasks);
    EXPECT_EQ(check.listed.back().table, qel::PageTable::Answers);
    // Going on without force is refused too, after rewriting in the
    // transaction and before the commit.
    EXPECT_THAT([&] { rekey.rewrite(); }, ThrowsMessage<DataError>(HasSubstr("nothing was changed")));
    EXPECT_EQ(everything(file), before);
}

// Binary content among pages of text, under the right prefix: listed, and
// carried over as it is without force. A row with a page but no key needs
// force, and then stays as stored.
TEST(Rekey, BinaryRowAndRowWithoutAKeyNeedForce) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    QByteArray noise(600, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    query(file, "INSERT INTO t_Answers(Id, TaskID, HtmlContCmpr) VALUES (500, 1, ?)", {noise});
    QTemporaryDir otherDir;
    const QString keyless = copySample(otherDir);
    // An ordinary Id column (the sample's is a rowid alias, integers only).
    query(keyless, "CREATE TABLE copy AS SELECT * FROM t_Answers");
    query(keyless, "DROP TABLE t_Answers");
    query(keyless, "ALTER TABLE copy RENAME TO t_Answers");
    query(keyless, "UPDATE t_Answers SET Id = 2.5 WHERE Id = 101");
    {
        const QString before = everything(keyless);
        auto db = openDatabase(keyless);
        qel::Rekey rekey(*db, SamplePrefix, NewPrefix, qel::RekeyOptions());
        const qel::RekeyCheck check = rekey.check();
        EXPECT_EQ(check.withoutKey, 1);
        EXPECT_FALSE(check.safe());
        EXPECT_THAT([&] { rekey.rewrite(); }, ThrowsMessage<DataError>(HasSubstr("no key")));
        EXPECT_EQ(everything(keyless), before);
        qel::RekeyOptions forced;
        forced.force = true;
        EXPECT_EQ(qel::Rekey(*db, SamplePrefix, NewPrefix, forced).rewrite().leftAsStored, 1);
    }

    auto db = openDatabase(file);
    qel::Rekey rekey(*db, SamplePrefix, NewPrefix, qel::RekeyOptions());
    const qel::RekeyCheck check = rekey.check();
    EXPECT_EQ(check.evidence.verdict(), qel::KeyVerdict::Right);
    EXPECT_EQ(check.notText, 1);
    EXPECT_FALSE(check.safe());
    ASSERT_EQ(check.listed.size(), 3u);  // two pages of a few bytes, then the binary one
    EXPECT_EQ(*check.listed[2].id.id, 500);
    EXPECT_EQ(check.listed[2].page.look, qel::PageLook::Binary);
    // Named, and never carried over in silence.
    const QString before = everything(file);
    EXPECT_THAT([&] { rekey.rewrite(); }, ThrowsMessage<DataError>(HasSubstr("pages not text")));
    // Judged again in the rewrite's transaction: a row made after check() is caught there.
    EXPECT_THAT([&] { qel::Rekey(*db, SamplePrefix, NewPrefix, qel::RekeyOptions()).rewrite(); },
                ThrowsMessage<DataError>(HasSubstr("answer with Id 500 does not read as text")));
    EXPECT_EQ(everything(file), before);
    qel::RekeyOptions forced;
    forced.force = true;
    const qel::RekeyResult result = qel::Rekey(*db, SamplePrefix, NewPrefix, forced).rewrite();
    EXPECT_EQ(result.notText, 1);
    EXPECT_EQ(result.answers, 14);
    EXPECT_TRUE(result.verifiedEqual);
    // The noise is what it was, one prefix further.
    const QByteArray stored = query(file, "SELECT HtmlContCmpr FROM t_Answers WHERE Id = 500").value(0).toByteArray();
    EXPECT_EQ(decipher(NewPrefix, 500, stored), decipher(SamplePrefix, 500, noise));
    EXPECT_TRUE(query(file, "SELECT HtmlContCmpr FROM t_Tasks WHERE Id = 2").value(0).isNull());
}

// A failure of the engine half-way (a trigger refuses one answer's update)
// and an interruption both leave every row as it was.
TEST(Rekey, FailureOrInterruptionHalfWayChangesNothing) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    query(file,
          "CREATE TRIGGER refuse BEFORE UPDATE ON t_Answers WHEN NEW.Id = 112 "
          "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END");
    const QString before = everything(file);
    auto db = openDatabase(file);
    qel::RekeyOptions options;
    int64_t written = 0;
    options.afterBatchWritten = [&](int64_t rows) { written = rows; };
    {
        qel::Rekey rekey(*db, SamplePrefix, NewPrefix, options);
        EXPECT_THAT([&] { rekey.rewrite(); }, ThrowsMessage<DataError>(HasSubstr("refused for the test")));
    }
    EXPECT_EQ(written, 6);  // the tasks were written before the failure
    EXPECT_EQ(everything(file), before);

    query(file, "DROP TRIGGER refuse");
    int asked = 0;
    options.interrupted = [&] { return ++asked > 2; };
    qel::Rekey rekey(*db, SamplePrefix, NewPrefix, options);
    EXPECT_THROW(rekey.rewrite(), qel::RekeyInterrupted);
    EXPECT_EQ(everything(file), before);
}

// A process killed in the middle of the transaction, after enough rows that
// the engine has already written some into the file: the file reads under
// the current prefix, whole.
TEST(Rekey, KilledHalfWayLeavesTheCurrentPrefix) {
    constexpr int Tasks = 1500;
    constexpr int PageSize = 4096;
    QTemporaryDir dir;
    const QString file = generatedDatabase(dir, SamplePrefix, Tasks, PageSize);
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    QProcess child;
    child.start(QStringLiteral(QEL_REKEY_CHILD), {file, QString::number(Tasks + Tasks / 2)});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    while (!said.contains("written") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("written")) << child.readAllStandardError().toStdString();
    // The transaction has reached the file itself, with its journal beside it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), before);
    f.close();
    EXPECT_TRUE(QFile::exists(file + "-journal"));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    QString failure;
    EXPECT_TRUE(generatedReadsUnder(file, SamplePrefix, PageSize, &failure)) << failure.toStdString();
    EXPECT_EQ(query(file, "SELECT count(*) FROM t_Answers").value(0).toInt(), 2 * Tasks);
}

TEST(Rekey, ReadOnlyDatabaseRefusedAtOnce) {
    QTemporaryDir dir;
    const QString file = copySample(dir);
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    auto db = openDatabase(file);
    qel::Rekey rekey(*db, SamplePrefix, NewPrefix, qel::RekeyOptions());
    EXPECT_THAT([&] { rekey.check(); }, ThrowsMessage<DataError>(HasSubstr("read-only")));
}
