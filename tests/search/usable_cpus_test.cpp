// The worker count follows the CPUs the process may use: its affinity mask,
// cut to its cgroup's CPU quota.

#include "search/Pipeline.h"
#include "search/UsableCpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <vector>

using namespace qel;

namespace {

// Restricts the calling thread to the first `count` CPUs of its mask, and
// restores the mask on the way out.
class AffinityScope {
public:
    explicit AffinityScope(int count) {
        CPU_ZERO(&FSaved);
        sched_getaffinity(0, sizeof FSaved, &FSaved);
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &FSaved)) {
                CPU_SET(cpu, &narrow);
                ++taken;
            }
        FApplied = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
    }
    ~AffinityScope() { sched_setaffinity(0, sizeof FSaved, &FSaved); }
    bool applied() const { return FApplied; }

private:
    cpu_set_t FSaved;
    bool FApplied = false;
};

int maskSize() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

}  // namespace

TEST(UsableCpus, followTheAffinityMask) {
    const int all = maskSize();
    // Whatever quota the machine running the tests has, it caps every mask alike.
    const int unmasked = usableCpus();
    ASSERT_GE(unmasked, 1);
    ASSERT_LE(unmasked, all);
    std::vector<int> counts{1, 2, all};
    if (all > 3) counts.push_back(all - 1);
    for (const int count : counts) {
        if (count > all) continue;
        AffinityScope scope(count);
        ASSERT_TRUE(scope.applied());
        EXPECT_EQ(usableCpus(), std::min(count, unmasked)) << count << " CPUs";
        EXPECT_EQ(defaultJobs(), std::min(count, unmasked)) << count << " CPUs";
    }
    EXPECT_EQ(usableCpus(), unmasked);
}

TEST(UsableCpus, quotaLines) {
    struct Case {
        const char* line;
        std::optional<int> cpus;
    };
    const Case cases[] = {
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2}, {"250000 100000", 3},  // a part of a CPU counts whole
        {"50000 100000\n", 1},          {"", std::nullopt},     {"garbage", std::nullopt}, {"0 100000", std::nullopt},
        {"100000 0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cpusOfQuota(c.line), c.cpus) << '"' << c.line << '"';
}

TEST(UsableCpus, unifiedCgroupLine) {
    EXPECT_EQ(unifiedCgroup("0::/user.slice/session-1.scope\n"), std::string_view("/user.slice/session-1.scope"));
    EXPECT_EQ(unifiedCgroup("4:memory:/a\n1:cpu:/\n0::/\n"), std::string_view("/"));
    EXPECT_EQ(unifiedCgroup("4:memory:/a\n1:cpu:/\n"), std::nullopt);
}
