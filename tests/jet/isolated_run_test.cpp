// The helper process libmdb runs in: results come back whole, and every way
// the helper can fail becomes an EJetError in the caller, never a hang.
// fake_reader.cpp plays the failing helper.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "jet/IsolatedRun.h"
#include "jet/JetDatabase.h"
#include "jet/JetError.h"
#include "tests/support/JetTestFiles.h"

using namespace qel;
using namespace qeltest;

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
    if (std::string(f.name).rfind("OutOfMemory", 0) == 0)
        GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead";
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
                    Failure{"OutOfMemoryThenAbort", "memory-abort", "more memory than the limit of 64 MiB (it ended"},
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

// Waits up to `patience` for `pid` (a child of this process) to end; its
// status, or -1 when it is still running.
int statusWithin(pid_t pid, std::chrono::seconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

// The viewer or qel killed while a helper reads: the helper goes too, rather
// than reading on, orphaned, until its own limits.
TEST(IsolatedRun, HelperEndsWithItsParent) {
    // The orphaned helper comes to this process, which can then tell how it ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        try {
            runIsolated(QEL_FAKE_READER, {"hang"}, quickLimits());
        } catch (...) {
        }
        _exit(0);
    }
    const std::string children = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    // Killed once the helper is past its start-up (its limits in place): then
    // only the request to end with its parent can end it.
    pid_t helper = 0;
    bool limited = false;
    for (int tries = 0; tries < 1000 && !limited; ++tries) {
        if (helper == 0) std::ifstream(children) >> helper;
        std::ifstream limits("/proc/" + std::to_string(helper) + "/limits");
        for (std::string line; helper > 0 && std::getline(limits, line);)
            limited = limited || line.rfind("Max cpu time              2 ", 0) == 0;
        if (!limited) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    ASSERT_GT(helper, 0) << "the helper never started";
    const int status = statusWithin(helper, std::chrono::seconds(20));
    if (status == -1) {
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the helper outlived its parent (status " << status << ")";
}

// Seconds, not hours, whatever the file's size (a sparse file can claim any);
// more only when the user asks for it.
TEST(JetReaderLimits, TimeIsSecondsUnlessRaised) {
    const struct {
        uint64_t bytes;
        const char* variable;  // QEL_JET_SECONDS; null: unset
        int seconds;
    } cases[] = {
        {uint64_t(1) << 20, nullptr, 10},
        {uint64_t(80) << 20, nullptr, 20},
        {uint64_t(30) << 30, nullptr, 60},
        {uint64_t(30) << 30, "900", 900},
    };
    for (const auto& c : cases) {
        if (c.variable)
            setenv(kJetSecondsVariable, c.variable, 1);
        else
            unsetenv(kJetSecondsVariable);
        const IsolationLimits limits = limitsForFileSize(c.bytes, JetContentLimits());
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(limits.wallClock).count(), c.seconds) << c.bytes;
        EXPECT_LE(limits.cpuSeconds, unsigned(c.seconds)) << c.bytes;
    }
    for (const char* wrong : {"0", "ten", "-5", "86401"}) {
        setenv(kJetSecondsVariable, wrong, 1);
        EXPECT_THAT(
            [] { limitsForFileSize(1, JetContentLimits()); },
            testing::ThrowsMessage<EJetError>(testing::HasSubstr("QEL_JET_SECONDS must be a number of seconds")))
            << wrong;
    }
    unsetenv(kJetSecondsVariable);
}

// A helper replaced by something else cannot make the caller take more memory
// than the file could fill: neither with bytes nor with a snapshot whose
// values are small on the wire and large in memory.
TEST(JetReaderLimits, WhatTheHelperSendsIsBounded) {
    const std::string file = jetData("sample.mdb");  // 160 KiB: its snapshot may take 66.5 MiB
    const struct {
        const char* answer;
        uint64_t maxSnapshotBytes;
        const char* expected;
    } cases[] = {
        {"bytes:150000000", JetContentLimits().maxSnapshotBytes, "it produced more than 82 MiB of data"},
        {"nulls:2000000", uint64_t(16) << 20, "the tables hold more than 16 MiB"},
    };
    for (const auto& c : cases) {
        setenv("QEL_FAKE_READER_ANSWER", c.answer, 1);
        JetOpenOptions options;
        options.readerProgram = QEL_FAKE_READER;
        options.content.maxSnapshotBytes = c.maxSnapshotBytes;
        EXPECT_THAT([&] { openJetDatabase(file, SampleJetPassword, options); },
                    testing::ThrowsMessage<EJetError>(testing::HasSubstr(c.expected)))
            << c.answer;
    }
    unsetenv("QEL_FAKE_READER_ANSWER");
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
        EXPECT_THAT([&] { openJetDatabase(file, SampleJetPassword, options); },
                    testing::ThrowsMessage<EJetError>(testing::StrEq("Cannot read \"" + file + "\": " + c.expected)))
            << c.program;
    }
}

}  // namespace
