/*
 * Takes the smaller of two limits: the CPUs the scheduler lets the process use, and the tightest
 * quota found while climbing from its cgroup to the root. The parsers work on text alone, and the
 * file reading stays in the helpers around them. A file that can't be read gives empty text, which
 * parses as no limit, so a missing cpu.max simply doesn't count.
 */
#include "search/UsableCpus.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace qel {

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<long long> number(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "max", an empty text or trailing characters give none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int affinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    // Reached when the mask can't be read, for instance when the kernel's is larger than
    // cpu_set_t; hardware_concurrency may itself answer 0 for unknown.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : int(cores);
}

// The smallest quota of the process's cgroup and of every cgroup above it.
std::optional<int> quotaCpus() {
    const std::string cgroups = fileText("/proc/self/cgroup");
    const std::optional<std::string_view> unified = unifiedCgroup(cgroups);
    if (!unified) return std::nullopt;
    // A copy, since the loop shortens it; the view points into cgroups.
    std::string path(*unified);
    std::optional<int> least;
    for (;;) {
        const std::optional<int> here = cpusOfQuota(fileText("/sys/fs/cgroup" + path + "/cpu.max"));
        if (here && (!least || *here < *least)) least = here;
        if (path.empty() || path == "/") break;
        // "/a/b" becomes "/a", then "", whose turn reads the root's own cpu.max before the loop
        // ends.
        path.erase(path.rfind('/'));
    }
    return least;
}

}  // namespace

std::optional<int> cpusOfQuota(std::string_view cpuMax) {
    while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' ')) cpuMax.remove_suffix(1);
    const size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<long long> quota = number(cpuMax.substr(0, space));
    const std::optional<long long> period = number(cpuMax.substr(space + 1));
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    // Rounded up: "150000 100000" gives 249999 / 100000 = 2.
    return int(std::max<long long>(1, (*quota + *period - 1) / *period));
}

std::optional<std::string_view> unifiedCgroup(std::string_view procCgroup) {
    for (size_t begin = 0; begin < procCgroup.size();) {
        size_t end = procCgroup.find('\n', begin);
        if (end == std::string_view::npos) end = procCgroup.size();
        const std::string_view line = procCgroup.substr(begin, end - begin);
        if (line.substr(0, 3) == "0::") return line.substr(3);
        begin = end + 1;
    }
    return std::nullopt;
}

int usableCpus() {
    const int cpus = affinityCpus();
    const std::optional<int> quota = quotaCpus();
    return quota ? std::min(cpus, *quota) : cpus;
}

}  // namespace qel
