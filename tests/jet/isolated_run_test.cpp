// The helper process libmdb runs in: results come back whole, and every way
// the helper can fail becomes an EJetError in the caller, never a hang.
// fake_reader.cpp plays the failing helper.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "jet/IsolatedRun.h"
#include "jet/JetDatabase.h"
#include "jet/JetError.h"
#include "tests/jet/JetTestFiles.h"

namespace {

IsolationLimits quickLimits() {
    IsolationLimits limits;
    limits.wallClock = std::chrono::seconds(30);
    limits.cpuSeconds = 2;
    limits.extraAddressSpace = uint64_t(64) << 20;
    limits.maxResultBytes = uint64_t(32) << 20;
    return limits;
}

std::string runFake(const std::string& mode, const IsolationLimits& limits = quickLimits()) {
    return runIsolated(QEL_FAKE_READER, {mode}, limits);
}

TEST(IsolatedRun, ReturnsTheWholeResult) {
    // Larger than a pipe's buffer, so it arrives in many reads.
    std::string expected(3 << 20, '\0');
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = char(i * 7 + i / 4096);
    EXPECT_TRUE(runFake("large") == expected);
    EXPECT_EQ(runFake("empty"), "");
}

// The helper gets neither the viewer's secrets nor its open files.
TEST(IsolatedRun, HelperInheritsNoSecretsAndNoDescriptors) {
    setenv("QEL_DATABASE_PASSWORD", "pw", 1);
    setenv("QEL_CONTENT_KEY_PREFIX", "prefix", 1);
    setenv("QEL_TEST_OTHER", "1", 1);
    const int leaked = open("/dev/null", O_RDONLY);  // without close-on-exec
    const std::string environment = runFake("environment");
    const std::string descriptors = runFake("descriptors");
    close(leaked);
    unsetenv("QEL_DATABASE_PASSWORD");
    unsetenv("QEL_CONTENT_KEY_PREFIX");
    unsetenv("QEL_TEST_OTHER");
    EXPECT_EQ(environment, "other");
    EXPECT_EQ(descriptors, "3");  // standard input, output and error
}

struct Failure {
    const char* name;
    const char* mode;
    const char* expected;  // part of the message
    // Short only where the helper is meant to run out of it: the others end
    // on their own, later on a busy machine.
    std::chrono::milliseconds wallClock = std::chrono::seconds(30);
};

void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.name;
}

class IsolatedRunFailure : public testing::TestWithParam<Failure> {};

TEST_P(IsolatedRunFailure, BecomesAnError) {
    const Failure& f = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (std::string(f.name) == "OutOfMemory") GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead";
#endif
    IsolationLimits limits = quickLimits();
    limits.wallClock = f.wallClock;
    // An endless loop is to be stopped by the wall clock here; the processor
    // time limit has its own test.
    if (std::string(f.name) == "EndlessLoop") limits.cpuSeconds = 60;
    EXPECT_THAT([&] { runFake(f.mode, limits); }, testing::ThrowsMessage<EJetError>(testing::HasSubstr(f.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, IsolatedRunFailure,
    testing::Values(Failure{"Exception", "exception", "table \"x\" cannot be read"},
                    Failure{"Crash", "crash", "crashed (signal 11"},
                    Failure{"Killed", "killed", "was killed (signal 9"},
                    Failure{"Hang", "hang", "did not finish within 3.0 s", std::chrono::seconds(3)},
                    Failure{"EndlessLoop", "spin", "did not finish within", std::chrono::seconds(3)},
                    Failure{"OutOfMemory", "memory", "more memory than"},
                    Failure{"TooMuchOutput", "too-much", "more than 32 MiB"},
                    Failure{"EndsWithoutAReply", "exit", "ended with status 3"},
                    Failure{"WritesGarbage", "raw-garbage", "sent malformed data"}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST(IsolatedRun, ProcessorTimeIsLimitedEvenWithoutAWallClock) {
    IsolationLimits limits = quickLimits();
    limits.wallClock = std::chrono::seconds(60);
    limits.cpuSeconds = 1;
    EXPECT_THAT([&] { runFake("spin", limits); },
                testing::ThrowsMessage<EJetError>(testing::HasSubstr("more than 1 s of processor time")));
}

// Through openJetDatabase: the real reader is found beside this test program;
// a missing one or one that answers with something other than a snapshot
// gives an error naming the file.
TEST(JetReaderProgram, IsFoundBesideTheRunningProgram) {
    const std::string reader = jetReaderProgram();
    EXPECT_EQ(reader.substr(reader.rfind('/') + 1), "qel-jet-reader");
    EXPECT_EQ(access(reader.c_str(), X_OK), 0) << reader;
}

// Installed, the helper lies in <prefix>/libexec/qel-viewer, not beside the
// programs in <prefix>/bin; the one beside goes first (the build tree).
TEST(JetReaderProgram, IsFoundInTheInstalledPlace) {
    std::string made = testing::TempDir() + "qel-jet-layout-XXXXXX";
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::string prefix = made;
    const std::string bin = prefix + "/bin", beside = bin + "/qel-jet-reader";
    const std::string installed = prefix + "/libexec/qel-viewer/qel-jet-reader";
    const auto put = [](const std::string& path) {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
        ASSERT_GE(file, 0) << path;
        close(file);
    };
    for (const std::string& directory : {bin, prefix + "/libexec", prefix + "/libexec/qel-viewer"})
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0) << directory;

    EXPECT_EQ(jetReaderProgramFor(bin), beside) << "neither: the error names the place beside";
    put(installed);
    EXPECT_EQ(jetReaderProgramFor(bin), installed);
    put(beside);
    EXPECT_EQ(jetReaderProgramFor(bin), beside);

    for (const std::string& path : {beside, installed}) unlink(path.c_str());
    for (const std::string& directory : {prefix + "/libexec/qel-viewer", prefix + "/libexec", bin, prefix})
        rmdir(directory.c_str());
}

TEST(JetReaderProgram, MissingOrGarbageGivesAClearError) {
    const std::string file = jetData("sample.mdb");
    const struct {
        std::string program;
        std::string expected;
    } cases[] = {
        {"/nonexistent/qel-jet-reader",
         "the reading program \"/nonexistent/qel-jet-reader\" cannot be started: No such file or directory"},
        {QEL_FAKE_READER, "the snapshot data is malformed"},
    };
    for (const auto& c : cases) {
        JetOpenOptions options;
        options.readerProgram = c.program;
        EXPECT_THAT([&] { openJetDatabase(file, kSamplePassword, options); },
                    testing::ThrowsMessage<EJetError>(testing::StrEq("Cannot read \"" + file + "\": " + c.expected)))
            << c.program;
    }
}

}  // namespace
