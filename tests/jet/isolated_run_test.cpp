// The child process that libmdb runs in: results come back whole, and every
// way the child can fail becomes an EJetError in the caller.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <list>
#include <stdexcept>

#include "IsolatedRun.h"
#include "JetError.h"

namespace {

IsolationLimits quickLimits() {
    IsolationLimits limits;
    limits.wallClock = std::chrono::seconds(5);
    limits.cpuSeconds = 2;
    limits.extraAddressSpace = uint64_t(64) << 20;
    limits.maxResultBytes = uint64_t(32) << 20;
    return limits;
}

TEST(IsolatedRun, ReturnsTheWholeResult) {
    // Larger than a pipe's buffer, so it arrives in many reads.
    std::string expected(3 << 20, '\0');
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = char(i * 7 + i / 4096);
    EXPECT_TRUE(runIsolated([&] { return expected; }, quickLimits()) == expected);
    EXPECT_EQ(runIsolated([] { return std::string(); }, quickLimits()), "");
}

struct Failure {
    const char* name;
    std::function<std::string()> work;
    const char* expected;  // part of the message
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
    limits.wallClock = std::chrono::milliseconds(1500);
    EXPECT_THAT([&] { runIsolated(f.work, limits); }, testing::ThrowsMessage<EJetError>(testing::HasSubstr(f.expected)));
}

std::string spin() {
    volatile uint64_t n = 0;
    for (;;) n = n + 1;
}

std::string exhaustMemory() {
    std::list<std::string> hoard;
    for (;;) hoard.emplace_back(size_t(4) << 20, 'x');
}

INSTANTIATE_TEST_SUITE_P(
    Ways, IsolatedRunFailure,
    testing::Values(Failure{"Exception", []() -> std::string { throw EJetError("table \"x\" cannot be read"); },
                            "table \"x\" cannot be read"},
                    Failure{"Crash",
                            []() -> std::string {
                                raise(SIGSEGV);
                                return "";
                            },
                            "crashed (signal 11"},
                    Failure{"Hang",
                            []() -> std::string {
                                for (;;) pause();
                            },
                            "did not finish within 1.5 s"},
                    Failure{"EndlessLoop", [] { return spin(); }, "did not finish within"},
                    Failure{"OutOfMemory", [] { return exhaustMemory(); }, "more memory than"},
                    Failure{"TooMuchOutput", [] { return std::string(size_t(40) << 20, 'x'); }, "more than 32 MiB"}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST(IsolatedRun, ProcessorTimeIsLimitedEvenWithoutAWallClock) {
    IsolationLimits limits = quickLimits();
    limits.wallClock = std::chrono::seconds(60);
    limits.cpuSeconds = 1;
    EXPECT_THAT([&] { runIsolated([] { return spin(); }, limits); },
                testing::ThrowsMessage<EJetError>(testing::HasSubstr("more than 1 s of processor time")));
}

}  // namespace
