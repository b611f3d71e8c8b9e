#pragma once
// How many CPUs this process may run on: the CPUs of its affinity mask
// (taskset, a container's cpuset), cut to its cgroup's CPU quota (cpu.max of
// every cgroup v2 level above it). More workers than that only take turns.

#include <optional>
#include <string_view>

namespace qel {

int usableCpus();

// The CPUs a cpu.max line allows ("QUOTA PERIOD", or "max ..."), rounded up;
// none when unlimited or unreadable.
std::optional<int> cpusOfQuota(std::string_view cpuMax);

// The cgroup v2 path in a /proc/self/cgroup text (its "0::" line); none when
// the process is in no v2 hierarchy.
std::optional<std::string_view> unifiedCgroup(std::string_view procCgroup);

}  // namespace qel
