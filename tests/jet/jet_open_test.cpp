// Opening the fixture databases: every value read, the password check, and the
// file left exactly as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>

#include "jet/JetDatabase.h"
#include "jet/JetError.h"
#include "jet/JetHeader.h"
#include "jet/Rc4.h"
#include "tests/support/JetTestFiles.h"

using namespace qel;
using namespace qeltest;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::ThrowsMessage;

namespace {

// Opens `path` and checks that its bytes are the same afterwards, whether the
// open succeeded or not.
JetSnapshot openUnchanged(const std::string& path, const std::string& password, const JetOpenOptions& options = {}) {
    // The bytes are read before the open so that both outcomes, a returned snapshot and a thrown
    // error, are compared with the same starting state.
    const std::string before = readBytes(path);
    try {
        JetSnapshot snapshot = openJetDatabase(path, password, options);
        EXPECT_TRUE(readBytes(path) == before) << path << " changed";
        return snapshot;
    } catch (...) {
        // The failure path makes the same comparison. The bare rethrow keeps the original
        // exception, so callers can still match its type and message.
        EXPECT_TRUE(readBytes(path) == before) << path << " changed";
        throw;
    }
}

JetOpenOptions tables(std::vector<std::string> names) {
    JetOpenOptions options;
    options.tables = std::move(names);
    return options;
}

// The types stand in column order, so one comparison with an expected list checks their number,
// order and kind together.
std::vector<JetType> typesOf(const JetTable& table) {
    std::vector<JetType> types;
    for (const JetColumn& c : table.columns) types.push_back(c.type);
    return types;
}

// One field of an SQLite row as the Jet value holding the same data.
JetValue sqliteValue(sqlite3_stmt* row, int column) {
    // SQLite gives each value its own type, so the case is chosen per field and not per column. A
    // floating-point value has no case here and ends in the failure below.
    switch (sqlite3_column_type(row, column)) {
        case SQLITE_INTEGER:
            return JetValue::integral(sqlite3_column_int64(row, column));
        case SQLITE_TEXT:
            return JetValue::text(reinterpret_cast<const char*>(sqlite3_column_text(row, column)));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(row, column));
            // SQLite returns a null pointer for a blob of length zero. The test on p turns that
            // into an empty binary value, which stays distinct from SQLITE_NULL. The bytes are
            // copied because SQLite's buffer lasts only until the statement moves on.
            return JetValue::binary(p ? std::string(p, size_t(sqlite3_column_bytes(row, column))) : std::string());
        }
        case SQLITE_NULL:
            return JetValue::null();
    }
    ADD_FAILURE() << "unexpected SQLite value type";
    return JetValue::null();
}

TEST(JetOpen, SampleEqualsItsSqliteFormInEveryRowAndField) {
    const JetSnapshot snapshot =
        openUnchanged(jetData("sample.mdb"), SampleJetPassword, tables({"t_Tasks", "t_Answers"}));
    ASSERT_EQ(snapshot.jetVersion, 4);
    ASSERT_EQ(snapshot.tables.size(), 2u);
    using T = JetType;
    EXPECT_EQ(typesOf(snapshot.tables[0]), (std::vector<T>{T::LongInteger, T::Text, T::Ole, T::Ole, T::LongInteger}));
    EXPECT_EQ(typesOf(snapshot.tables[1]),
              (std::vector<T>{T::LongInteger, T::LongInteger, T::Text, T::Ole, T::Boolean}));

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(jetData("sample.sqlite").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);

    for (const JetTable& table : snapshot.tables) {
        SCOPED_TRACE(table.name);
        // In this sample the Jet table order and the Id order agree.
        const std::string sql = "SELECT * FROM " + table.name + " ORDER BY Id";
        sqlite3_stmt* rawStmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &rawStmt, nullptr), SQLITE_OK);
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(rawStmt, &sqlite3_finalize);

        ASSERT_EQ(size_t(sqlite3_column_count(stmt.get())), table.columns.size());
        for (size_t c = 0; c < table.columns.size(); ++c)
            EXPECT_EQ(table.columns[c].name, sqlite3_column_name(stmt.get(), int(c)));

        size_t r = 0;
        for (; sqlite3_step(stmt.get()) == SQLITE_ROW; ++r) {
            ASSERT_LT(r, table.rows.size());
            for (size_t c = 0; c < table.columns.size(); ++c) {
                JetValue jet = table.rows[r][c];
                if (jet.kind == JetValue::Kind::Boolean) jet.kind = JetValue::Kind::Integer;  // stored as 0/1 there
                EXPECT_TRUE(jet == sqliteValue(stmt.get(), int(c)))
                    << "row " << r + 1 << ", field " << table.columns[c].name;
            }
        }
        EXPECT_EQ(r, table.rows.size());
    }
}

TEST(JetOpen, ReadsALongBinaryValueAcrossAllItsPages) {
    const JetSnapshot snapshot = openUnchanged(jetData("test2V2000.mdb"), "", tables({"MSP_PROJECTS"}));
    const JetTable& table = snapshot.tables.at(0);
    const int column = table.columnIndex("RESERVED_BINARY_DATA");
    // columnIndex answers a missing name with a negative number, which the casts to size_t below
    // would turn into a huge index.
    ASSERT_GE(column, 0);
    ASSERT_EQ(table.rows.size(), 1u);
    const JetValue& value = table.rows[0][size_t(column)];
    EXPECT_EQ(table.columns[size_t(column)].type, JetType::Ole);
    EXPECT_EQ(value.kind, JetValue::Kind::Bytes);
    EXPECT_TRUE(value.bytes == readBytes(jetData("test2BinData.dat")));
}

TEST(JetOpen, ReadsMemoAndTextAsUtf8) {
    const JetSnapshot snapshot = openUnchanged(jetData("test2V2000.mdb"), "", tables({"MSP_PROJECTS"}));
    const JetTable& table = snapshot.tables.at(0);
    // Returns a copy of the field in the first row. A misspelt name gives a negative index, which
    // becomes huge as size_t, so at() throws instead of reading outside the row.
    const auto field = [&](const char* name) { return table.rows.at(0).at(size_t(table.columnIndex(name))); };
    EXPECT_EQ(table.columns[size_t(table.columnIndex("PROJ_PROP_AUTHOR"))].type, JetType::Memo);
    const std::string author = field("PROJ_PROP_AUTHOR").bytes;
    // The size counts UTF-8 bytes, not characters. Together with the two ends it shows that the
    // value was not cut; the text between them is not compared.
    EXPECT_EQ(author.size(), 348u);
    EXPECT_EQ(author.substr(0, 39), "Jon Iles this is a a vawesrasoih aksdkl");
    EXPECT_EQ(author.substr(author.size() - 12), "jflksjadf as");
    EXPECT_TRUE(field("PROJ_OPT_CURRENCY_SYMBOL") == JetValue::text("\xC2\xA3"));  // the pound sign
    // Null is a kind of its own: an empty text in these fields would fail here.
    EXPECT_TRUE(field("PROJ_PROP_CATEGORY").isNull());
    EXPECT_TRUE(field("PROJ_PROP_KEYWORDS").isNull());
}

// One table's expected content. Rows are matched by position and their number must be exact, but
// within a row only the fields listed here are compared, so further columns would go unnoticed.
struct FixtureRows {
    const char* file;
    const char* password;
    int jetVersion;
    const char* table;
    std::vector<std::vector<JetValue>> rows;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FixtureRows; otherwise the parameter is printed as raw bytes.
void PrintTo(const FixtureRows& f, std::ostream* os) {
    *os << f.file;
}

using V = JetValue;

class JetFixtureRows : public testing::TestWithParam<FixtureRows> {};

TEST_P(JetFixtureRows, ReadsEveryValue) {
    const FixtureRows& f = GetParam();
    // No table list is given here, so the wanted table is looked up by name instead of by
    // position.
    const JetSnapshot snapshot = openUnchanged(jetData(f.file), f.password);
    EXPECT_EQ(snapshot.jetVersion, f.jetVersion);
    const JetTable* table = snapshot.findTable(f.table);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows.size(), f.rows.size());
    for (size_t r = 0; r < f.rows.size(); ++r)
        for (size_t c = 0; c < f.rows[r].size(); ++c)
            EXPECT_TRUE(table->rows[r].at(c) == f.rows[r][c])
                << "row " << r + 1 << ", field " << table->columns[c].name;
}

// Dates are days since 1899-12-30: 29932 is 1981-12-12, 27293 is 1974-09-21.
// Currency is kept in ten-thousandths: 35000 is 3.50.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, JetFixtureRows,
    testing::Values(
        FixtureRows{
            "V1997_no-password.mdb",
            "",
            3,
            "Table1",
            {{V::text("a"), V::text("b"), V::integral(0), V::integral(0), V::integral(0), V::floating(0),
              V::dateTime(29932), V::currency(0), V::boolean(false)},
             {V::text("abcdefg"), V::text("hijklmnop"), V::integral(2), V::integral(222), V::integral(333333333),
              V::floating(444.555), V::dateTime(27293), V::currency(35000), V::boolean(true)}}},
        FixtureRows{
            "V2000_with-password.mdb",
            "password",
            4,
            "Table1",
            {{V::integral(1), V::text("One")}, {V::integral(2), V::text("Two")}, {V::integral(3), V::text("Three")}}},
        FixtureRows{
            "V2003_with-password.mdb",
            "password",
            4,
            "Table1",
            {{V::integral(1), V::text("One")}, {V::integral(2), V::text("Two")}, {V::integral(3), V::text("Three")}}},
        FixtureRows{
            "db-enc.mdb",
            "",
            4,
            "Table1",
            {{V::integral(1), V::text("hello"), V::integral(0)}, {V::integral(2), V::text("world"), V::integral(42)}}}),
    [](const testing::TestParamInfo<FixtureRows>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique within the suite: "db-enc.mdb" becomes "db_enc_mdb".
        std::string name = info.param.file;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// One attempt to open a file. A file that stores no password is expected to open with whatever is
// given.
struct PasswordCase {
    const char* file;
    const char* given;
    bool opens;
};

// Shows which case failed, as the suite has no name generator and its tests are only numbered. The
// password itself is left out.
void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.file << (c.opens ? " (right password)" : " (wrong)");
}

class JetPassword : public testing::TestWithParam<PasswordCase> {};

TEST_P(JetPassword, OpensOnlyWithTheStoredPasswordIfThereIsOne) {
    const PasswordCase& c = GetParam();
    const std::string path = jetData(c.file);
    if (c.opens) {
        EXPECT_NO_THROW(openUnchanged(path, c.given));
        return;
    }
    // The message names the file and the setting, and echoes neither password.
    const testing::Matcher<std::string> notTheGivenPassword =
        *c.given ? testing::Matcher<std::string>(Not(HasSubstr(c.given))) : testing::Matcher<std::string>(testing::_);
    EXPECT_THAT([&] { openUnchanged(path, c.given); },
                ThrowsMessage<EJetError>(AllOf(HasSubstr(path), HasSubstr("DatabasePassword setting does not match"),
                                               notTheGivenPassword, Not(HasSubstr(SampleJetPassword)))));
}

// The wrong entries for sample.mdb differ from the right one in letter case, by one trailing
// space, or by being empty, so only an exact comparison passes.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, JetPassword,
    testing::Values(PasswordCase{"sample.mdb", "Qa-Viewer-12", true}, PasswordCase{"sample.mdb", "qa-viewer-12", false},
                    PasswordCase{"sample.mdb", "Qa-Viewer-12 ", false}, PasswordCase{"sample.mdb", "", false},
                    PasswordCase{"V2000_with-password.mdb", "password", true},
                    PasswordCase{"V2000_with-password.mdb", "Wr0ngSecret", false},
                    PasswordCase{"V2000_with-password.mdb", "", false},
                    PasswordCase{"V2003_with-password.mdb", "password", true},
                    PasswordCase{"V2003_with-password.mdb", "letmein", false},
                    PasswordCase{"V2003_with-password.mdb", "", false}, PasswordCase{"V2000_no-password.mdb", "", true},
                    PasswordCase{"V2000_no-password.mdb", "Any-Setting-1", true},
                    PasswordCase{"V1997_no-password.mdb", "Any-Setting-1", true},
                    PasswordCase{"db-enc.mdb", "Any-Setting-1", true}));

// No fixture is a Jet 3 file with a password, nor has a password beyond ASCII:
// these store one in a copy, the way the header keeps it.
std::string withStoredPassword(std::string file, const std::string& field) {
    const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    // This byte lies before 0x18, where the obscured stretch begins, so it can be read before
    // anything is uncovered.
    const bool jet4 = file[0x14] == 1;
    const size_t obscured = jet4 ? 128 : 126;
    // The pointer stands at file offset 0x18, which is why the offsets below are written as a file
    // offset minus 0x18. The file is never resized here, so the pointer stays valid.
    auto* header = reinterpret_cast<uint8_t*>(file.data()) + 0x18;
    rc4Apply(key, sizeof key, header, obscured);
    // A Jet 3 password is stored with this zero mask, that is, unchanged.
    uint8_t mask[4] = {0, 0, 0, 0};
    if (jet4) {
        double created;
        std::memcpy(&created, header + 0x72 - 0x18, sizeof created);
        // The whole days of the date, lowest byte first, form the Jet 4 mask: 36526 is 0x8EAE and
        // gives AE 8E 00 00. The date is readable only between the two RC4 passes.
        const uint32_t days = uint32_t(int32_t(created));
        for (int i = 0; i < 4; ++i) mask[i] = uint8_t(days >> (8 * i));
    }
    const size_t size = jet4 ? 40 : 20;
    // The whole field is overwritten. A shorter password is filled up with zeros, which the mask
    // then covers too; bytes beyond the field's size are dropped.
    for (size_t i = 0; i < size; ++i)
        header[0x42 - 0x18 + i] = uint8_t((i < field.size() ? uint8_t(field[i]) : 0) ^ mask[i % 4]);
    // RC4 XORs the data with a key stream, so a second pass with the same key and length covers
    // again what the first one uncovered.
    rc4Apply(key, sizeof key, header, obscured);
    return file;
}

TEST(JetPassword, ReadsJet3AndNonAsciiPasswords) {
    ScratchDir dir;
    const std::string jet3 = dir.path("jet3.mdb");
    writeBytes(jet3, withStoredPassword(readBytes(jetData("V1997_no-password.mdb")), "Jet3-Secret"));
    EXPECT_NO_THROW(openUnchanged(jet3, "Jet3-Secret"));
    // A file without a password would open with any setting, so this failure also shows that the
    // password really was stored.
    EXPECT_THROW(openUnchanged(jet3, "Jet3-secret"), EJetError);

    // The explicit length of 12, six UTF-16 units of two bytes, is needed because the literal
    // contains zero bytes and would otherwise end after the "G".
    const std::string jet4 = dir.path("jet4.mdb");
    // "Grüß €" in UTF-16LE
    writeBytes(jet4, withStoredPassword(readBytes(jetData("V2000_no-password.mdb")),
                                        std::string("G\0r\0\xFC\0\xDF\0 \0\xAC\x20", 12)));
    // The setting is given in UTF-8 and has to match the stored UTF-16: "ü" is C3 BC here and FC
    // 00 in the file.
    EXPECT_NO_THROW(openUnchanged(jet4, "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"));
    EXPECT_THROW(openUnchanged(jet4, "Gruss \xE2\x82\xAC"), EJetError);
}

TEST(JetOpen, NamesAMissingTableOrField) {
    const std::string path = jetData("sample.mdb");
    EXPECT_THAT(
        [&] {
            openUnchanged(path, SampleJetPassword, tables({"t_Tasks", "t_Missing"}));
        },
        ThrowsMessage<EJetError>(HasSubstr("no table \"t_Missing\"")));

    const JetSnapshot snapshot = openUnchanged(path, SampleJetPassword, tables({"t_tasks"}));  // names ignore case
    ASSERT_NE(snapshot.findTable("t_Tasks"), nullptr);
    EXPECT_GE(snapshot.findTable("T_TASKS")->columnIndex("htmlcontcmpr"), 0);
    EXPECT_LT(snapshot.findTable("t_Tasks")->columnIndex("TaskID"), 0);
}

// The rule the viewer chooses the Jet engine by, applied to the start of each file.
TEST(JetOpen, RecognisesJetFilesByContent) {
    auto kindOf = [](const std::string& start) {
        return jetFileKind(reinterpret_cast<const uint8_t*>(start.data()), start.size());
    };
    const std::string jet = readBytes(jetData("sample.mdb")).substr(0, 32);
    EXPECT_EQ(kindOf(jet), JetFileKind::Jet);
    EXPECT_EQ(kindOf(readBytes(jetData("V1997_no-password.mdb")).substr(0, 32)), JetFileKind::Jet);
    EXPECT_EQ(kindOf(readBytes(jetData("sample.sqlite")).substr(0, 32)), JetFileKind::Other);
    std::string ace = jet;
    // The replacement has the same 15 characters as the text at offsets 4 to 18, so everything
    // after it keeps its place.
    ace.replace(4, 15, "Standard ACE DB");
    EXPECT_EQ(kindOf(ace), JetFileKind::Ace);
    // These 19 bytes still hold the whole text, up to offset 18; only the byte after it is
    // missing, and that is enough for Other.
    EXPECT_EQ(kindOf(jet.substr(0, 19)), JetFileKind::Other);  // cut inside the signature
}

}  // namespace
