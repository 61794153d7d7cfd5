/*
 * Turns the mounts of a HostState into the text of mount and df. Both listings leave out
 * kernel-internal file systems and write a matched device by its namespace name. RunDf first
 * collects pairs of path and mount, then finds the byte figures of each and has DfLine format
 * them. MountHolding returns pointers into state.mounts, so they hold only as long as that list is
 * unchanged.
 */
#include "hosttools/MountTable.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/Text.h"
#include "hosttools/Text.h"
#include "hosttools/Vocabulary.h"

namespace hosttools {

namespace {

// The whole type name must match, so "fuse.portal" is hidden while "fuse.sshfs" is shown. tmpfs is
// not in the set and is listed.
bool kernelInternal(const std::string& type) {
  static const std::set<std::string> internal = {
      "proc",     "sysfs",      "cgroup", "cgroup2",   "devpts",  "mqueue",          "securityfs", "debugfs",
      "tracefs",  "pstore",     "bpf",    "configfs",  "fusectl", "hugetlbfs",       "autofs",     "binfmt_misc",
      "efivarfs", "rpc_pipefs", "nsfs",   "selinuxfs", "ramfs",   "fuse.gvfsd-fuse", "fuse.portal"};
  return internal.count(type) > 0;
}

// Compares whole options, so "sync" is not found in "async".
bool hasOption(const Mount& mount, const std::string& option) {
  for (const std::string& candidate : mount.options)
    if (candidate == option) return true;
  return false;
}

std::string sourceOf(const HostState& state, const Mount& mount) {
  // A mount without a matched device shows its source as the mount table gave it. The device
  // directory must end in a slash, since the name is simply appended.
  return mount.bsdName.empty() ? mount.source : state.deviceDirectory + mount.bsdName;
}

std::string typeOf(const HostState& state, const Mount& mount) {
  std::string type = mount.fsType;
  // "fuseblk" tells only that a FUSE program serves a block device. The type found on the device
  // itself says more, so it is used where there is one.
  if (type == "fuseblk" && !mount.bsdName.empty())
    if (const Device* device = state.Find(mount.bsdName); device && !device->fsType.empty()) type = device->fsType;
  return MountTypeName(type);
}

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

}  // namespace

std::string FormatMountLines(const HostState& state) {
  std::string text;
  for (const Mount& mount : state.mounts) {
    if (kernelInternal(mount.fsType)) continue;
    // The type is put first and the options follow in a fixed order, whatever their order in the
    // mount table, giving text such as "(ext4, local, read-only)" where the type's name is "ext4".
    std::vector<std::string> words = {typeOf(state, mount)};
    if (!mount.bsdName.empty() || base::StartsWith(mount.source, "/dev/")) words.push_back("local");
    if (hasOption(mount, "ro")) words.push_back("read-only");
    if (hasOption(mount, "sync")) words.push_back("synchronous");
    if (hasOption(mount, "nodev")) words.push_back("nodev");
    if (hasOption(mount, "noexec")) words.push_back("noexec");
    if (hasOption(mount, "nosuid")) words.push_back("nosuid");
    if (hasOption(mount, "noatime")) words.push_back("noatime");
    text += sourceOf(state, mount) + " on " + mount.mountPoint + " (";
    for (size_t i = 0; i < words.size(); ++i) text += (i ? ", " : "") + words[i];
    text += ")\n";
  }
  return text;
}

const Mount* MountHolding(const HostState& state, const std::string& path) {
  // A fixture's paths need not exist on this machine, and links here would change their meaning,
  // so they are compared as written.
  std::string target = state.fixture ? path : resolved(path);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  const Mount* best = nullptr;
  for (const Mount& mount : state.mounts) {
    std::string point = mount.mountPoint;
    while (point.size() > 1 && point.back() == '/') point.pop_back();
    // The added slash makes the match end at a folder boundary: "/mnt/data" holds "/mnt/data/a"
    // but not "/mnt/database". The root needs its own test, because "//" would begin no ordinary
    // path.
    bool inside = point == "/" || target == point || base::StartsWith(target, point + "/");
    // For "/home/x" the point "/home" beats "/". On equal length the later mount replaces the
    // earlier one. When no mount point contains the path, the result is null and the caller has to
    // check for it.
    if (inside && (!best || point.size() >= best->mountPoint.size())) best = &mount;  // later mounts cover earlier ones
  }
  return best;
}

std::string DfLine(const std::string& fileSystem, uint64_t total, uint64_t used, uint64_t available,
                   unsigned blockBytes, const std::string& mountPoint) {
  // The capacity is rounded up, so a nearly full volume never shows 100% too early nor 0% when used.
  uint64_t base = used + available;
  // Measured against used plus available, which may be less than total where blocks are reserved.
  // With 1 used and 199 available, (100 + 199) / 200 gives 1%. An empty base gives 0 instead of a
  // division by zero.
  unsigned capacity = base == 0 ? 0 : static_cast<unsigned>((used * 100 + base - 1) / base);
  // A blank would split the name into two fields for the readers that cut at blanks.
  std::string name;
  for (char c : fileSystem) name += (c == ' ') ? std::string("\\040") : std::string(1, c);
  char line[512];
  // Sizes are cut down to whole blocks, so 1536 bytes are one block of 1024. blockBytes must not
  // be 0. The mount point is added after the buffer, so its length is not bound by it.
  std::snprintf(line, sizeof line, "%-16s %11llu %10llu %10llu %7u%%    ", name.c_str(),
                static_cast<unsigned long long>(total / blockBytes), static_cast<unsigned long long>(used / blockBytes),
                static_cast<unsigned long long>(available / blockBytes), capacity);
  return line + mountPoint + "\n";
}

DfResult RunDf(const HostState& state, const std::vector<std::string>& paths, unsigned blockBytes) {
  DfResult result;
  // Both labels are 11 characters wide, like the size column in DfLine. Any block size but 1024 is
  // labelled as 512.
  std::string header = "Filesystem        " + std::string(blockBytes == 1024 ? "1024-blocks" : " 512-blocks") +
                       "       Used  Available Capacity  Mounted on\n";
  std::vector<std::pair<std::string, const Mount*>> rows;
  if (paths.empty()) {
    // Without arguments the mount point stands in for the path, so the figures below are asked
    // there.
    for (const Mount& mount : state.mounts)
      if (!kernelInternal(mount.fsType)) rows.emplace_back(mount.mountPoint, &mount);
  } else {
    for (const std::string& path : paths) {
      // A failing path sets the status and adds a message, but the remaining paths are still
      // handled. Output and errors can therefore both be filled.
      if (!state.fixture && !FileExists(path)) {
        result.err += "df: " + path + ": No such file or directory\n";
        result.status = 1;
        continue;
      }
      const Mount* mount = MountHolding(state, path);
      if (!mount) {
        result.err += "df: " + path + ": not on a mounted file system\n";
        result.status = 1;
        continue;
      }
      rows.emplace_back(path, mount);
    }
  }
  std::string body;
  for (const auto& [path, mount] : rows) {
    uint64_t total = 0, used = 0, available = 0;
    // Tests whether a figure is given, not whether it is above zero, so a given 0 counts. A
    // missing total is the sum: 300 used and 700 available make 1000.
    if (mount->usedBytes || mount->availableBytes || mount->totalBytes) {
      // Figures a fixture fixes.
      used = mount->usedBytes.value_or(0);
      available = mount->availableBytes.value_or(0);
      total = mount->totalBytes.value_or(used + available);
    } else {
      struct statvfs figures {};
      std::string asked = state.fixture ? mount->mountPoint : path;
      if (statvfs(asked.c_str(), &figures) != 0) {
        if (!state.fixture) {
          result.err += "df: " + path + ": " + std::strerror(errno) + "\n";
          result.status = 1;
          continue;
        }
        figures = {};  // a fixture's mount point need not exist: no figures, no error
      }
      // Block counts are in units of f_frsize. f_bfree includes blocks reserved for root and
      // f_bavail does not: with 1000 blocks, 200 free and 150 available, 800 are used and the
      // capacity is 800 of 950, shown as 85%.
      total = static_cast<uint64_t>(figures.f_blocks) * figures.f_frsize;
      used = static_cast<uint64_t>(figures.f_blocks - figures.f_bfree) * figures.f_frsize;
      available = static_cast<uint64_t>(figures.f_bavail) * figures.f_frsize;
    }
    body += DfLine(sourceOf(state, *mount), total, used, available, blockBytes, mount->mountPoint);
  }
  // The header is left out when no path gave a line, so a run with only errors prints nothing to
  // the output.
  if (!body.empty()) result.out = header + body;
  return result;
}

}  // namespace hosttools
