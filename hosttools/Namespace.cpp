/*
 * Numbers the kernel's block devices as disk units and keeps a folder of links under those names.
 * ScanKernelDevices reads sysfs, newUnit gives numbers, and entriesFor turns both into sorted
 * entries. NamespaceSync remembers its numbers between calls: Reset starts over, Plan updates the
 * numbering and Sync brings the folder in line with it. ReadNamespace reads such a folder back,
 * and FreshNamespace numbers the disks without memory or folder.
 */
#include "hosttools/Namespace.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "base/Text.h"
#include "hosttools/Device.h"
#include "hosttools/Text.h"

namespace hosttools {

namespace {

// A folder that cannot be opened counts as empty. The names are collected before callers act, so
// they may delete entries while going through the list. The order is whatever the folder gives.
std::vector<std::string> listFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Names this folder owns: disk<N>[s<M>] and rdisk<N>[s<M>].
bool isNamespaceName(const std::string& name) {
  return ParseBsdName(name, nullptr, nullptr) ||
         (name.size() > 1 && name[0] == 'r' && ParseBsdName(name.substr(1), nullptr, nullptr));
}

std::string bsdName(int unit, int partition) {
  // Unit 2 with partition 1 gives "disk2s1"; partition 0 stands for the whole disk and gives
  // "disk2".
  std::string name = "disk" + std::to_string(unit);
  if (partition > 0) name += "s" + std::to_string(partition);
  return name;
}

// Points link at target, replacing whatever is there in one step.
bool placeLink(const std::string& link, const std::string& target) {
  // The result tells whether the link was changed. False stands both for a link that was already
  // right and for a failure.
  if (ReadLink(link) == target) return false;
  std::string temporary = link + ".new";
  // A temporary link left by an interrupted run would make symlink fail, so it is removed first.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) return false;
  // rename replaces the old link atomically, so a reader finds either the old target or the new
  // one, never a missing name.
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::vector<NamespaceEntry> entriesFor(const std::vector<KernelBlockDevice>& devices,
                                       const std::map<std::string, int>& units, const std::string& devRoot) {
  std::vector<NamespaceEntry> entries;
  for (const KernelBlockDevice& device : devices) {
    // A partition has no unit of its own and is looked up by its disk's name. If that disk was not
    // numbered, the partition is dropped.
    const std::string& disk = device.partition ? device.parent : device.name;
    auto unit = units.find(disk);
    if (unit == units.end()) continue;
    entries.push_back(
        {bsdName(unit->second, device.partition), unit->second, device.partition, WithSlash(devRoot) + device.name});
  }
  // Partition 0 sorts first within a unit, so readers such as LoadFromLinux meet a disk before its
  // partitions.
  std::sort(entries.begin(), entries.end(), [](const NamespaceEntry& a, const NamespaceEntry& b) {
    return a.unit != b.unit ? a.unit < b.unit : a.partition < b.partition;
  });
  return entries;
}

// The kernel's sequence number when it fits a BSD name's unit, else -1.
int sequenceUnit(const std::string& text) {
  // Six digits at most keep stoi from overflowing. A longer number gives -1, and newUnit then
  // picks a free one.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  if (text.size() > 1 && text[0] == '0') return -1;
  return std::stoi(text);
}

// The unit of a disk not numbered yet: its sequence number, or the next free
// number above every one handed out (a kernel without sequence numbers).
int newUnit(const KernelBlockDevice& disk, std::set<int>& taken, int* next) {
  // With next at 0, a disk of sequence 5 gets unit 5 and next moves to 6, so a following disk
  // without a sequence gets 6. A sequence number already taken is treated like a missing one.
  int unit = disk.sequence;
  if (unit < 0 || taken.count(unit)) {
    while (taken.count(*next)) ++*next;
    unit = *next;
  }
  *next = std::max(*next, unit + 1);
  taken.insert(unit);
  return unit;
}

}  // namespace

std::vector<KernelBlockDevice> ScanKernelDevices(const std::string& sysRoot) {
  std::string classFolder = WithSlash(sysRoot) + "class/block/";
  std::vector<KernelBlockDevice> devices;
  for (const std::string& name : listFolder(classFolder)) {
    std::string folder = classFolder + name + "/";
    // Devices without content, such as unattached loop devices, have size 0 and get no number.
    if (ReadNumber(folder + "size") == 0) continue;
    KernelBlockDevice device;
    device.name = name;
    if (FileExists(folder + "partition")) {
      device.partition = static_cast<int>(ReadNumber(folder + "partition"));
      // The kernel files a partition under its disk's folder.
      std::string link = ReadLink(classFolder + name);
      // A link ending in "block/sda/sda1" is cut at its last slash, and the last name left, "sda",
      // is the disk.
      std::string parentFolder = link.empty() ? "" : link.substr(0, link.rfind('/'));
      device.parent = BaseName(parentFolder);
      if (device.partition == 0 || device.parent.empty()) continue;
    }
    std::string sequence = ReadAttribute(folder + "diskseq");
    // The sequence number changes when a name such as loop0 is given to another disk, so the
    // identity changes with it. Without it the device number is used, which can stay the same for
    // a new disk under the old name.
    device.identity = name + "|" + (sequence.empty() ? ReadAttribute(folder + "dev") : sequence);
    device.sequence = sequenceUnit(sequence);
    devices.push_back(device);
  }
  // Folder order is arbitrary; sorting makes the numbering depend on the names alone.
  std::sort(devices.begin(), devices.end(),
            [](const KernelBlockDevice& a, const KernelBlockDevice& b) { return NaturalLess(a.name, b.name); });
  return devices;
}

std::vector<NamespaceEntry> ReadNamespace(const std::string& deviceDirectory) {
  std::vector<NamespaceEntry> entries;
  std::string folder = WithSlash(deviceDirectory);
  for (const std::string& name : listFolder(folder)) {
    NamespaceEntry entry;
    if (!ParseBsdName(name, &entry.unit, &entry.partition)) continue;
    entry.bsdName = name;
    entry.target = ReadLink(folder + name);
    // An entry that is no link is taken as the device node itself.
    if (entry.target.empty()) entry.target = folder + name;
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(), [](const NamespaceEntry& a, const NamespaceEntry& b) {
    return a.unit != b.unit ? a.unit < b.unit : a.partition < b.partition;
  });
  return entries;
}

NamespaceSync::NamespaceSync(std::string deviceDirectory, std::string sysRoot, std::string devRoot)
    : directory_(WithSlash(std::move(deviceDirectory))), sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

bool NamespaceSync::Reset() {
  // Forgetting the units lets numbers be used again, so the links made with them have to go as
  // well.
  known_.clear();
  nextUnit_ = 0;
  if (!MakeFolders(directory_, 0700)) return false;
  // Sets the mode also on a folder that existed before with wider access.
  chmod(directory_.c_str(), 0700);
  // Only names of the namespace and leftover temporary links are removed; other files in the
  // folder stay.
  for (const std::string& name : listFolder(directory_))
    if (isNamespaceName(name) || base::EndsWith(name, ".new")) unlink((directory_ + name).c_str());
  return true;
}

std::vector<NamespaceEntry> NamespaceSync::Plan() {
  std::vector<KernelBlockDevice> devices = ScanKernelDevices(sysRoot_);
  std::map<std::string, Known> kept;
  std::map<std::string, int> units;
  std::set<int> taken;  // a number of a disk gone or replaced is not handed out again
  // Includes disks that are gone. If loop0 had unit 4 and now shows another disk, 4 is still taken
  // and the new disk gets a different number.
  for (const auto& [name, known] : known_) taken.insert(known.unit);
  // Known disks are settled in a pass of their own, so they keep their units whatever new disks
  // come before them by name.
  for (const KernelBlockDevice& device : devices) {
    if (device.partition) continue;
    auto known = known_.find(device.name);
    if (known != known_.end() && known->second.identity == device.identity) {
      kept[device.name] = known->second;
      units[device.name] = known->second.unit;
    }
  }
  for (const KernelBlockDevice& device : devices) {  // devices come sorted by name
    if (device.partition || kept.count(device.name)) continue;
    int unit = newUnit(device, taken, &nextUnit_);
    kept[device.name] = {device.identity, unit};
    units[device.name] = unit;
  }
  // Disks that are gone are forgotten here, but nextUnit_ stays above their units, so counting on
  // does not reach them again.
  known_ = std::move(kept);
  return entriesFor(devices, units, devRoot_);
}

bool NamespaceSync::Sync() {
  if (!FileExists(directory_) && !MakeFolders(directory_, 0700)) return false;
  std::vector<NamespaceEntry> entries = Plan();
  bool changed = false;
  std::set<std::string> wanted;
  for (const NamespaceEntry& entry : entries) {
    // The plain name and the one with "r" in front both lead to the same kernel node.
    for (const std::string& name : {entry.bsdName, "r" + entry.bsdName}) {
      // Entered even if placing the link fails, so an older link of that name is not deleted
      // below.
      wanted.insert(name);
      changed |= placeLink(directory_ + name, entry.target);
    }
  }
  // Cleaning up comes after the links are placed, when the set of wanted names is complete.
  for (const std::string& name : listFolder(directory_)) {
    if (isNamespaceName(name) && !wanted.count(name)) {
      unlink((directory_ + name).c_str());
      changed = true;
    }
  }
  return changed;
}

// Gives the same units as Plan right after a Reset, since both start with nothing taken and next
// at 0. Nothing is written to disk.
std::vector<NamespaceEntry> FreshNamespace(const std::string& sysRoot, const std::string& devRoot) {
  std::vector<KernelBlockDevice> devices = ScanKernelDevices(sysRoot);
  std::map<std::string, int> units;
  std::set<int> taken;
  int next = 0;
  for (const KernelBlockDevice& device : devices)
    if (!device.partition) units[device.name] = newUnit(device, taken, &next);
  return entriesFor(devices, units, devRoot);
}

}  // namespace hosttools
