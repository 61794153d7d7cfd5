#include "tools/common/Processors.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/MountInfo.h"
#include "base/Text.h"

namespace toolio {
namespace {

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<unsigned> Whole(uint64_t quota, uint64_t period) {
  if (period == 0) return std::nullopt;
  return static_cast<unsigned>(std::clamp<uint64_t>(quota / period, 1, 1u << 20));
}

bool Lists(std::string_view commaList, std::string_view item) {
  for (std::string_view piece : base::Split(commaList, ','))
    if (piece == item) return true;
  return false;
}

// A mounted control-group hierarchy: where it is mounted and which group its
// root is (a container sees its own group as the root).
struct Hierarchy {
  std::string root, mountPoint;
};

// The v2 hierarchy (version 2) or the v1 one that holds the processor
// controller (version 1).
std::optional<Hierarchy> FindHierarchy(std::string_view mountinfo, int version) {
  for (std::string_view line : base::Split(mountinfo, '\n')) {
    const auto mount = base::ParseMountInfoLine(line);
    if (!mount) continue;
    if (version == 2 ? mount->type != "cgroup2" : mount->type != "cgroup" || !Lists(mount->superOptions, "cpu"))
      continue;
    return Hierarchy{mount->root, mount->mountPoint};
  }
  return std::nullopt;
}

// The folder of the group `path` (as /proc/self/cgroup names it) and of each
// group above it up to the hierarchy's root, the group's own first.
std::vector<std::string> GroupFolders(const Hierarchy& h, std::string path) {
  // The part of the path the mount shows: below the mount's root. A group
  // outside what is mounted here has no folder to read.
  std::vector<std::string> folders;
  if (h.root != "/") {
    if (path.compare(0, h.root.size(), h.root) != 0 || (path.size() > h.root.size() && path[h.root.size()] != '/'))
      return folders;
    path.erase(0, h.root.size());
  }
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path == "/") break;
    folders.push_back(h.mountPoint + path);
    path.erase(path.rfind('/'));
  }
  folders.push_back(h.mountPoint);
  return folders;
}

std::optional<unsigned> Smaller(std::optional<unsigned> a, std::optional<unsigned> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

std::optional<unsigned> ProcessorsOfCpuMax(std::string_view text) {
  const std::vector<std::string_view> fields = base::Split(base::Trim(text), ' ');
  if (fields.size() != 2 || fields[0] == "max") return std::nullopt;
  const auto quota = base::ParseU64(fields[0]), period = base::ParseU64(fields[1]);
  if (!quota || !period) return std::nullopt;
  return Whole(*quota, *period);
}

std::optional<unsigned> ProcessorsOfCfsQuota(std::string_view quota, std::string_view period) {
  const auto q = base::ParseI64(quota);
  const auto p = base::ParseU64(period);
  if (!q || *q < 0 || !p) return std::nullopt;
  return Whole(static_cast<uint64_t>(*q), *p);
}

std::optional<unsigned> CgroupProcessors(std::string_view cgroups, std::string_view mountinfo) {
  std::optional<unsigned> least;
  for (std::string_view line : base::Split(cgroups, '\n')) {
    // hierarchy-ID:controller-list:path, the path possibly holding colons.
    const size_t first = line.find(':');
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1);
    const std::string path(base::Trim(line.substr(second + 1)));
    const bool v2 = id == "0" && controllers.empty();
    if (!v2 && !Lists(controllers, "cpu")) continue;
    const auto hierarchy = FindHierarchy(mountinfo, v2 ? 2 : 1);
    if (!hierarchy) continue;
    for (const std::string& folder : GroupFolders(*hierarchy, path)) {
      if (v2) {
        if (auto text = ReadText(folder + "/cpu.max")) least = Smaller(least, ProcessorsOfCpuMax(*text));
      } else {
        auto quota = ReadText(folder + "/cpu.cfs_quota_us"), period = ReadText(folder + "/cpu.cfs_period_us");
        if (quota && period) least = Smaller(least, ProcessorsOfCfsQuota(*quota, *period));
      }
    }
  }
  return least;
}

unsigned UsableProcessors() {
  // A machine with more processors than the set holds counts them all.
  unsigned usable = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) usable = static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  const auto cgroups = ReadText("/proc/self/cgroup");
  const auto mountinfo = ReadText("/proc/self/mountinfo");
  if (cgroups && mountinfo)
    if (auto quota = CgroupProcessors(*cgroups, *mountinfo)) usable = std::min(usable, *quota);
  return usable;
}

}  // namespace toolio
