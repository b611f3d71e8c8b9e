// Damaged and hostile files: each gives an EJetError naming the file and the
// fault, never a crash or a hang, and the file is left as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "jet/JetDatabase.h"
#include "jet/JetError.h"
#include "tests/support/JetTestFiles.h"

using namespace qel;
using namespace qeltest;
using testing::AllOf;
using testing::AnyOf;
using testing::HasSubstr;
using testing::StartsWith;
using testing::ThrowsMessage;

namespace {

constexpr size_t kPage = 4096;
constexpr uint32_t kLongPage = 9650;  // task 4's page, stored as a chain of long-value rows

JetOpenOptions viewerTables() {
    JetOpenOptions options;
    options.tables = {"t_Tasks", "t_Answers"};
    return options;
}

// The first data page of the catalog (rows of the table whose definition is page 2).
size_t catalogDataPage(const std::string& file) {
    for (size_t page = 3; (page + 1) * kPage <= file.size(); ++page)
        if (file[page * kPage] == 1 && getLe32(file, page * kPage + 4) == 2) return page;
    ADD_FAILURE() << "no catalog data page";
    return 0;
}

void flipBytes(std::string& file, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) file[i] = char(~file[i]);
}

struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    const char* expected;  // part of the message
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class JetDamagedFile : public testing::TestWithParam<Damage> {};

TEST_P(JetDamagedFile, GivesAClearError) {
    const Damage& d = GetParam();
    ScratchDir dir;
    const std::string path = dir.path("damaged.mdb");
    std::string bytes = readBytes(jetData("sample.mdb"));
    d.apply(bytes);
    writeBytes(path, bytes);

    EXPECT_THAT([&] { openJetDatabase(path, SampleJetPassword, viewerTables()); },
                ThrowsMessage<EJetError>(AllOf(HasSubstr("\"" + path + "\""), HasSubstr(d.expected))));
    EXPECT_TRUE(readBytes(path) == bytes) << "the file changed";
}

LongValueChain taskFourChain(const std::string& bytes) {
    return findLongValueChain(bytes, kLongPage);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, JetDamagedFile,
    testing::Values(
        Damage{"Empty", [](std::string& b) { b.clear(); }, "is not a Jet database"},
        Damage{"TextFile", [](std::string& b) { b = "Id;Caption\n1;Ohm's law\n"; }, "is not a Jet database"},
        Damage{"LaterAccessFormat", [](std::string& b) { b.replace(4 + 9, 3, "ACE"); }, "Access 2007 or later"},
        Damage{"CutInsideAPage", [](std::string& b) { b.resize(b.size() - 1000); }, "truncated or damaged"},
        Damage{"CutAtAPageBoundary", [](std::string& b) { b.resize(32 * kPage); },
               "table \"t_Tasks\" declares 6 rows, but only 0 can be read"},
        Damage{"CatalogDefinitionFlipped", [](std::string& b) { flipBytes(b, 2 * kPage + 0x08, 2 * kPage + 0x40); },
               "its catalog (the list of tables) cannot be read"},
        Damage{"CatalogRowsFlipped",
               [](std::string& b) {
                   const size_t page = catalogDataPage(b);
                   flipBytes(b, page * kPage + 0x0E, page * kPage + 0x40);
               },
               "has no table \"t_Tasks\""},
        Damage{"LongValueChainLoops",
               [](std::string& b) {
                   const LongValueChain chain = taskFourChain(b);
                   ASSERT_GE(chain.linkOffsets.size(), 3u);
                   putLe32(b, chain.linkOffsets[1], chain.linkPointers[0]);  // second link leads back to the first
               },
               "table \"t_Tasks\", row 4, field \"HtmlContCmpr\": its long-value chain loops back to page"},
        Damage{"LongValueChainEndsEarly", [](std::string& b) { putLe32(b, taskFourChain(b).reference, 20000); },
               "its long-value chain ends after 9650 bytes of the 20000 bytes it declares"},
        Damage{"LongValueAboveTheCap", [](std::string& b) { putLe32(b, taskFourChain(b).reference, 0x3FFFFFFF); },
               "its declared length of 1073741823 bytes is above the limit of 268435456 bytes"},
        Damage{"LongValuePointsOutsideTheFile",
               [](std::string& b) {
                   const LongValueChain chain = taskFourChain(b);
                   putLe32(b, chain.reference + 4, 0xFFFF0000 | (chain.linkPointers[0] & 0xFF));
               },
               "points to page 16776960, beyond the end of the file"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(JetDamagedLongValue, StopsAtTheDeclaredLength) {
    const std::string original = readBytes(jetData("sample.mdb"));
    const JetSnapshot whole = openJetDatabase(jetData("sample.mdb"), SampleJetPassword, viewerTables());
    const std::string& page = whole.tables[0].rows[3][2].bytes;
    ASSERT_EQ(page.size(), kLongPage);

    // The chain holds 9650 bytes; a reference declaring fewer gets exactly those.
    ScratchDir dir;
    std::string bytes = original;
    putLe32(bytes, findLongValueChain(bytes, kLongPage).reference, 5000);
    writeBytes(dir.path("short.mdb"), bytes);
    const JetSnapshot shortened = openJetDatabase(dir.path("short.mdb"), SampleJetPassword, viewerTables());
    EXPECT_TRUE(shortened.tables[0].rows[3][2].bytes == page.substr(0, 5000));
}

// One byte changed in a long-value page of this Jet 3 file sends libmdb into an
// endless loop that allocates as it goes: the open ends with an error once the
// helper's time or memory is up (which comes first depends on the machine).
TEST(JetLibmdbLoop, EndsWithAnErrorOnceTimeOrMemoryIsUp) {
    ScratchDir dir;
    const std::string path = dir.path("loops.mdb");
    std::string bytes = readBytes(jetData("V1997_no-password.mdb"));
    ASSERT_EQ(bytes.compare(47 * 2048 + 4, 4, "LVAL"), 0);
    bytes[47 * 2048 + 0x683] = char(175);
    writeBytes(path, bytes);
    EXPECT_THAT(
        [&] { openJetDatabase(path, ""); },
        ThrowsMessage<EJetError>(AllOf(StartsWith("Cannot read \"" + path + "\": "),
                                       AnyOf(HasSubstr("s of processor time"), HasSubstr("did not finish within"),
                                             HasSubstr("needed more memory than the limit of")))));
}

// Bytes changed at random in the catalog: whatever libmdb makes of them, the
// open either succeeds or fails with an EJetError, within the time limits.
TEST(JetDamagedCatalog, RandomChangesNeverEscapeAsAnythingButAnError) {
    const std::string original = readBytes(jetData("sample.mdb"));
    const size_t catalogPages[] = {2, catalogDataPage(original)};
    const JetOpenOptions options = viewerTables();
    ScratchDir dir;
    const std::string path = dir.path("catalog.mdb");
    std::mt19937 random(20261215);
    int failures = 0;
    for (int round = 0; round < 40; ++round) {
        std::string bytes = original;
        for (int n = 0; n < 16; ++n) {
            const size_t page = catalogPages[random() % 2];
            bytes[page * kPage + 8 + random() % (kPage - 8)] = char(random());
        }
        writeBytes(path, bytes);
        try {
            openJetDatabase(path, SampleJetPassword, options);
        } catch (const EJetError& e) {
            ++failures;
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    EXPECT_GT(failures, 0) << "no change reached the catalog";
}

}  // namespace
