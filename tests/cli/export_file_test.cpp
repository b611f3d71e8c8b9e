// The files of an export, in both ways of keeping them out of view until they
// are complete: each appears whole, owner-only, replacing (never writing
// through) what had its name, and a file given up on leaves nothing behind.

#include "cli/ExportDirectory.h"
#include "cli/ExportFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace qel;

namespace {

using Staging = ExportDirectory::Staging;

// A file that cannot be opened reads as empty, so comparing with a non-empty text also shows that
// the file exists.
std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Names starting with a dot are kept, apart from the two standard entries, so a hidden file left
// behind shows up in the comparisons. The directory must exist.
std::set<std::string> entriesOf(const std::string& directory) {
    std::set<std::string> names;
    DIR* listing = opendir(directory.c_str());
    while (const dirent* entry = readdir(listing))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
    closedir(listing);
    return names;
}

// Each test runs once per staging way, in a temporary directory of its own. FOut is only a path at
// first: a test either lets ExportDirectory create it or makes it beforehand.
class ExportFileTest : public ::testing::TestWithParam<Staging> {
protected:
    void SetUp() override {
        // An array rather than a pointer to a literal, since mkdtemp writes the final name over
        // the X's.
        char made[] = "/tmp/qel-export-file-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        FRoot = made;
        FOut = FRoot + "/out";
    }
    void TearDown() override { std::system(("rm -rf '" + FRoot + "'").c_str()); }

    std::string FRoot, FOut;
};

TEST_P(ExportFileTest, FilesAppearWholeAndOwnerOnly) {
    ExportDirectory directory(FOut, false, GetParam());
    // /tmp allows unnamed files on every file system meant here (ext4, xfs, btrfs, tmpfs).
    EXPECT_EQ(directory.unnamedFiles(), GetParam() == Staging::Best);

    ExportFile::writeWhole(directory, "1.ques.htm", "<p>question</p>");
    {
        ExportFile answers(directory, "1.ans.htm");
        answers.write("<p>one</p>");
        // Looks for the final name alone, so an entry under some other name while writing does not
        // fail the test.
        EXPECT_EQ(entriesOf(FOut).count("1.ans.htm"), 0u) << "visible before it is complete";
        answers.write("<p>two</p>");
        answers.finish();
    }
    // The whole listing is compared while the directory object still exists, so finish() itself
    // must have left no extra entry.
    EXPECT_EQ(entriesOf(FOut), (std::set<std::string>{"1.ques.htm", "1.ans.htm"}));
    EXPECT_EQ(contentOf(FOut + "/1.ans.htm"), "<p>one</p><p>two</p>");
    struct stat info = {};
    ASSERT_EQ(stat((FOut + "/1.ques.htm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
}

TEST_P(ExportFileTest, ForcedOverAnEarlierExportReplacesFilesAndLinks) {
    ASSERT_EQ(mkdir(FOut.c_str(), 0700), 0);
    std::ofstream(FOut + "/2.ques.htm") << "stale";
    std::ofstream(FRoot + "/elsewhere") << "not ours";
    // The link has the name of a file about to be exported and points outside the export, so
    // writing through it would change "elsewhere".
    ASSERT_EQ(symlink((FRoot + "/elsewhere").c_str(), (FOut + "/2.ans.htm").c_str()), 0);

    ExportDirectory directory(FOut, true, GetParam());
    ExportFile::writeWhole(directory, "2.ques.htm", "new question");
    ExportFile::writeWhole(directory, "2.ans.htm", "new answers");

    EXPECT_EQ(contentOf(FOut + "/2.ques.htm"), "new question");
    struct stat info = {};
    // lstat looks at the entry itself. stat would follow a remaining link to "elsewhere", find a
    // regular file and let the next check pass.
    ASSERT_EQ(lstat((FOut + "/2.ans.htm").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(contentOf(FOut + "/2.ans.htm"), "new answers");
    EXPECT_EQ(contentOf(FRoot + "/elsewhere"), "not ours");
    EXPECT_EQ(entriesOf(FOut), (std::set<std::string>{"2.ques.htm", "2.ans.htm"}));
}

TEST_P(ExportFileTest, AFileGivenUpOnLeavesNothing) {
    ExportDirectory directory(FOut, false, GetParam());
    ExportFile::writeWhole(directory, "3.ques.htm", "kept");
    try {
        ExportFile file(directory, "3.ans.htm");
        file.write("half a page");
        // Leaves the block without finish(), so the file's destructor runs during unwinding, as it
        // would when an export fails halfway through a page.
        throw std::runtime_error("a failing row");
    } catch (const std::runtime_error&) {
    }
    // The directory object is still alive here, so the cleaning up has to come from ExportFile.
    // The file finished earlier must survive.
    EXPECT_EQ(entriesOf(FOut), std::set<std::string>{"3.ques.htm"});
}

// The lambda gives each run a readable suffix, "Unnamed" or "HiddenName", in place of an index.
INSTANTIATE_TEST_SUITE_P(Staging, ExportFileTest, ::testing::Values(Staging::Best, Staging::HiddenName),
                         [](const auto& info) { return info.param == Staging::Best ? "Unnamed" : "HiddenName"; });

}  // namespace
