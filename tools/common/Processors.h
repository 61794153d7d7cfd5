#pragma once

#include <optional>
#include <string_view>

// How many processors this process may keep busy at once. The processors
// online are not that number: an affinity set (taskset, a cpuset) or a
// processor quota of the control group (a container limited to one
// processor) leaves fewer, and a second thread on a processor the first one
// needs only makes both slower.
namespace toolio {

// The processors the calling thread may run on (its affinity), fewer where
// its control group's processor quota allows less. At least 1.
unsigned UsableProcessors();

// The whole processors a control group's quota allows, from the texts of
// /proc/self/cgroup and /proc/self/mountinfo: the quota files are read where
// those say (cgroup v2 cpu.max, v1 cpu.cfs_quota_us and cpu.cfs_period_us),
// from the process's own group up to the hierarchy's root, the smallest
// quota on the way counting. Empty where no quota is set.
std::optional<unsigned> CgroupProcessors(std::string_view cgroups, std::string_view mountinfo);

// Whole processors in a quota (1.5 processors is one: a second thread could
// not run beside the first all the time), at least 1; empty for no quota or
// a text that is not one. From a cgroup v2 cpu.max text ("max 100000",
// "150000 100000"), and from v1 quota and period texts (quota -1: none).
std::optional<unsigned> ProcessorsOfCpuMax(std::string_view text);
std::optional<unsigned> ProcessorsOfCfsQuota(std::string_view quota, std::string_view period);

}  // namespace toolio
