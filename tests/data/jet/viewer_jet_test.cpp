// The viewer's Jet engine: recognising and opening a Jet file, and its tables
// served to the data layer's Table (cursor, end flag, filter, read-only).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include "data/DataError.h"
#include "data/jet/JetEngine.h"
#include "data/jet/JetRowStore.h"
#include "data/jet/JetValueConversion.h"
#include "tests/support/JetTestFiles.h"
#include "viewer/dataset/Table.h"

using namespace qel;
using namespace qel::data;
using namespace qeltest;

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::ThrowsMessage;

namespace {

// Sample paths come from the shared Jet test helper as std::string; the engine takes QString.
QString dataPath(const char* name) {
    return QString::fromStdString(jetData(name));
}

// A file that can't be opened gives an empty array, the same input the engine must refuse, so a
// missing sample fails the checks that expect recognition.
QByteArray headOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(DatabaseEngine::headLength) : QByteArray();
}

std::unique_ptr<Database> openSample() {
    return jetDatabaseEngine().open(dataPath("sample.mdb"), QString::fromLatin1(SampleJetPassword));
}

// The Id field of every row, moving with first() and next() until the end flag.
QVector<int> idsInOrder(Table& table) {
    // Rewinding first makes the result independent of where the cursor stood. The table is left at
    // its end flag, which callers may check afterwards.
    QVector<int> ids;
    table.first();
    while (!table.eof()) {
        ids.append(table.fieldByName("Id").asInteger());
        table.next();
    }
    return ids;
}

TEST(JetEngine, RecognisesJetFilesAndTellsWhichNeedAPassword) {
    const DatabaseEngine engine = jetDatabaseEngine();
    EXPECT_TRUE(engine.recognises(headOf(dataPath("sample.mdb"))));
    EXPECT_TRUE(engine.recognises(headOf(dataPath("V1997_no-password.mdb"))));
    EXPECT_FALSE(engine.recognises(headOf(dataPath("sample.sqlite"))));
    // Too few bytes to judge must give a plain no.
    EXPECT_FALSE(engine.recognises(QByteArray()));

    EXPECT_TRUE(engine.needsPassword(dataPath("sample.mdb")));
    EXPECT_TRUE(engine.needsPassword(dataPath("V2003_with-password.mdb")));
    EXPECT_FALSE(engine.needsPassword(dataPath("V2000_no-password.mdb")));
    EXPECT_FALSE(engine.needsPassword(dataPath("V1997_no-password.mdb")));
    // A file of another format answers false instead of throwing.
    EXPECT_FALSE(engine.needsPassword(dataPath("sample.sqlite")));
}

TEST(JetEngine, RefusesAWrongPasswordWithoutEchoingIt) {
    EXPECT_THAT([] { jetDatabaseEngine().open(dataPath("sample.mdb"), QStringLiteral("Not-The-One-9")); },
                ThrowsMessage<DataError>(AllOf(HasSubstr(dataPath("sample.mdb").toStdString()),
                                               Not(HasSubstr("Not-The-One-9")), Not(HasSubstr(SampleJetPassword)))));
}

TEST(JetEngine, NamesAMissingTable) {
    const auto db = openSample();
    // The failure comes from openTable itself, before any row is read, and quotes the name asked
    // for.
    EXPECT_THAT([&] { db->openTable(QStringLiteral("t_Questions")); },
                ThrowsMessage<DataError>(HasSubstr("no table \"t_Questions\"")));
}

TEST(JetTable, MovesThroughRowsAndFiltersInTableOrder) {
    const auto db = openSample();
    Table answers;
    answers.open(db->openTable(QStringLiteral("t_Answers")));

    EXPECT_EQ(idsInOrder(answers), (QVector<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113}));
    // The end flag comes after next() from the last row, which stays current.
    EXPECT_TRUE(answers.eof());
    EXPECT_EQ(answers.fieldByName("Id").asInteger(), 113);

    answers.setFilterText(QStringLiteral("TaskID=5"));
    EXPECT_EQ(idsInOrder(answers), (QVector<int>{109, 110, 111}));
    answers.setFilterText(QStringLiteral("TaskID=1"));
    EXPECT_EQ(idsInOrder(answers), (QVector<int>{101, 102, 103, 104}));
    answers.setFilterText(QStringLiteral("TaskID=4"));  // task 4 has no answers
    // No first() is called here: setting a filter without matches must by itself leave the table
    // empty and at its end.
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(answers.eof());
    // An empty text lifts the filter, so all 13 answers are back.
    answers.setFilterText(QString());
    EXPECT_EQ(idsInOrder(answers).size(), 13);
}

TEST(JetTable, FieldsAndBlobsMatchTheSqliteForm) {
    const auto db = openSample();
    Table tasks;
    tasks.open(db->openTable(QStringLiteral("t_Tasks")));
    QVector<FieldKind> kinds;
    for (const FieldInfo& f : tasks.fields()) kinds.append(f.kind);
    // Comparing whole lists checks the number and order of the columns as well as their kinds.
    EXPECT_EQ(kinds, (QVector<FieldKind>{FieldKind::Integer, FieldKind::Text, FieldKind::Blob, FieldKind::Blob,
                                         FieldKind::Integer}));

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(jetData("sample.sqlite").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Closes the connection even when a later ASSERT leaves the test early.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> sqlite(raw, &sqlite3_close);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(sqlite.get(), "SELECT Caption, HtmlContCmpr FROM t_Tasks ORDER BY Id", -1, &stmt, nullptr),
        SQLITE_OK);
    tasks.first();
    // Both sides advance in lockstep, so the Jet table's own order has to agree with ORDER BY Id.
    while (sqlite3_step(stmt) == SQLITE_ROW && !tasks.eof()) {
        SCOPED_TRACE(tasks.fieldByName("Id").asInteger());
        EXPECT_EQ(tasks.fieldByName("Caption").asText(),
                  QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        const Field page = tasks.fieldByName("HtmlContCmpr");
        // Null is checked on its own because the byte comparison below can't tell a null blob from
        // an empty one.
        EXPECT_EQ(page.isNull(), sqlite3_column_type(stmt, 1) == SQLITE_NULL);
        // SQLite's pointer is valid only until the next step; QByteArray copies the bytes.
        EXPECT_EQ(page.blobBytes(),
                  QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 1)), sqlite3_column_bytes(stmt, 1)));
        tasks.next();
    }
    // The statement has to go before the connection, since sqlite3_close refuses while one is
    // still open.
    sqlite3_finalize(stmt);
    EXPECT_TRUE(tasks.eof());
}

TEST(JetTable, IsReadOnly) {
    const auto db = openSample();
    Table tasks;
    tasks.open(db->openTable(QStringLiteral("t_Tasks")));
    EXPECT_TRUE(tasks.isReadOnly());
    // Refusal comes at the start of a change, before a caller could fill in any field.
    EXPECT_THROW(tasks.edit(), DataError);
    EXPECT_THROW(tasks.insert(), DataError);
    EXPECT_THROW(tasks.deleteCurrent(), DataError);
}

// The store's own contract, below Table: keys in pages after a given key.
TEST(JetRowStore, PagesThroughKeysWithAndWithoutAFilter) {
    const auto db = openSample();
    const auto store = db->openTable(QStringLiteral("t_Answers"));
    const RowFilter taskOne = RowFilter::parse(QStringLiteral("TaskID=1"));
    // Keys are row positions from 0, not Ids: answers 101 to 104 are keys 0 to 3. A page of 3
    // gives 0, 1, 2; asking again after key 2 gives the remaining 3, and after 3 nothing.
    EXPECT_EQ(store->keys(taskOne, std::nullopt, 3), (QVector<RowKey>{0, 1, 2}));
    EXPECT_EQ(store->keys(taskOne, RowKey(2), 3), (QVector<RowKey>{3}));
    EXPECT_EQ(store->keys(taskOne, RowKey(3), 3), QVector<RowKey>{});
    // The key to continue after needn't match the filter: key 0 belongs to task 1, yet task 6 is
    // found at 11 and 12.
    EXPECT_EQ(store->keys(RowFilter::parse(QStringLiteral("TaskID=6")), RowKey(0), 10), (QVector<RowKey>{11, 12}));
    EXPECT_EQ(store->keys(RowFilter(), RowKey(10), 100), (QVector<RowKey>{11, 12}));
    EXPECT_EQ(store->keys(RowFilter::parse(QStringLiteral("TaskID=-7")), std::nullopt, 10), QVector<RowKey>{});
    // With 13 rows the last key is 12, so 13 is the first one out of range and throws.
    EXPECT_THROW(store->rows({13}), DataError);
}

TEST(JetRowStore, ConvertsEveryJetTypeForTheGrids) {
    const auto db = jetDatabaseEngine().open(dataPath("V1997_no-password.mdb"), QString());
    const auto store = db->openTable(QStringLiteral("Table1"));
    // Key 1 is the second row, as keys start at 0.
    const RowValues row = store->rows({1}).at(0);
    const RowValues expected{QStringLiteral("abcdefg"),
                             QStringLiteral("hijklmnop"),
                             qlonglong(2),
                             qlonglong(222),
                             qlonglong(333333333),
                             444.555,
                             QDateTime(QDate(1974, 9, 21), QTime(0, 0), QTimeZone::utc()),
                             3.5,
                             true};
    // Must stop the test on a mismatch, because the loop indexes both lists by the same number.
    ASSERT_EQ(row.size(), expected.size());
    for (int i = 0; i < row.size(); ++i) {
        // QVariant compares numbers across types, so an int 2 would equal a qlonglong 2; the type
        // needs its own check.
        EXPECT_EQ(row[i].typeId(), expected[i].typeId()) << store->fields()[i].name.toStdString();
        EXPECT_EQ(row[i], expected[i]) << store->fields()[i].name.toStdString();
    }
}

}  // namespace

namespace {

TEST(JetValueConversion, DatesCountDaysFrom1899AndTheFractionIsTheTime) {
    // Fixed to UTC so that the machine's time zone can't shift the expected values.
    const auto at = [](int y, int m, int d, int h, int min) {
        return QVariant(QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc()));
    };
    // The fraction is a third of a day, 8 hours.
    EXPECT_EQ(toVariant(JetValue::dateTime(38751.333333333336)), at(2006, 2, 3, 8, 0));  // from test2V2000.mdb
    // Day 0 is 30 December 1899, and 0.75 of a day is 18:00.
    EXPECT_EQ(toVariant(JetValue::dateTime(0.75)), at(1899, 12, 30, 18, 0));
    // Below zero the fraction still counts forward from midnight: -1 is 29 December and .25 is
    // 06:00. Plain subtraction would give 28 December, 18:00.
    EXPECT_EQ(toVariant(JetValue::dateTime(-1.25)), at(1899, 12, 29, 6, 0));
    EXPECT_EQ(toVariant(JetValue::dateTime(1e300)), QVariant(1e300));  // not a date: the number is shown
}

}  // namespace
