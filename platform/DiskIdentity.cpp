#include "platform/DiskIdentity.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/MountInfo.h"

namespace DiskIdentity {

namespace {

// Deeper than any real stack (a partition of a loop file on an LVM volume
// on a RAID of partitions); a loop through a device's own file ends here.
constexpr int kDepthLimit = 16;

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<DeviceNumber> ParseDeviceNumber(const std::string& text) {
  unsigned major = 0, minor = 0;
  char colon = 0;
  std::istringstream in(text);
  if (!(in >> major >> colon >> minor) || colon != ':') return std::nullopt;
  return DeviceNumber{major, minor};
}

std::string Name(DeviceNumber device) { return std::to_string(device.major) + ":" + std::to_string(device.minor); }

// The file behind a loop device's sysfs folder ("" for any other device),
// without the note the kernel adds once the file has been deleted.
std::string BackingFile(const std::string& folder) {
  std::string backing = ReadFirstLine(folder + "/loop/backing_file");
  const std::string deleted = " (deleted)";
  if (backing.ends_with(deleted)) backing.resize(backing.size() - deleted.size());
  return backing;
}

// File systems that keep their files in memory: writing there reaches no disk.
bool InMemory(const std::string& type) { return type == "tmpfs" || type == "ramfs" || type == "devtmpfs"; }

std::optional<int> MountIdOf(const std::string& path) {
#ifndef STATX_MNT_ID
  constexpr unsigned STATX_MNT_ID = 0x1000;
#endif
  struct statx info {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID))
    return std::nullopt;
  return static_cast<int>(info.stx_mnt_id);
}

// The node the kernel names the device by, under /dev.
std::string NodeOf(DeviceNumber device) {
  std::string name;
  std::ifstream uevent("/sys/dev/block/" + Name(device) + "/uevent");
  for (std::string line; std::getline(uevent, line);)
    if (line.starts_with("DEVNAME=")) name = line.substr(8);
  return name.empty() ? std::string() : "/dev/" + name;
}

bool IsNodeOf(int fd, DeviceNumber device) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISBLK(info.st_mode) && major(info.st_rdev) == device.major &&
         minor(info.st_rdev) == device.minor;
}

DeviceNumber Number(uint64_t encoded) {
  const dev_t dev = static_cast<dev_t>(encoded);
  return {major(dev), minor(dev)};
}

// An exclusive open is what the kernel refuses while it holds the device.
std::optional<bool> ClaimedByTheKernel(DeviceNumber device) {
  const std::string node = NodeOf(device);
  if (node.empty()) return std::nullopt;
  const int fd = open(node.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == EBUSY ? std::optional<bool>(true) : std::nullopt;
  const bool same = IsNodeOf(fd, device);
  close(fd);
  return same ? std::optional<bool>(false) : std::nullopt;
}

std::optional<LoopBacking> AskTheLoopDevice(DeviceNumber device) {
  const std::string node = NodeOf(device);
  if (node.empty()) return std::nullopt;
  const int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  loop_info64 info{};
  const bool told = IsNodeOf(fd, device) && ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
  close(fd);
  if (!told) return std::nullopt;
  LoopBacking backing;
  backing.file = {Number(info.lo_device), info.lo_inode};
  if (info.lo_rdevice != 0) backing.blockDevice = Number(info.lo_rdevice);
  return backing;
}

}  // namespace

Sources SystemSources() {
  Sources sources;
  sources.fileSystemOf = [](const std::string& path) -> std::optional<DeviceNumber> {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return DeviceNumber{major(info.st_dev), minor(info.st_dev)};
  };
  sources.blockDeviceOf = [](const std::string& path) -> std::optional<DeviceNumber> {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
    return DeviceNumber{major(info.st_rdev), minor(info.st_rdev)};
  };
  sources.mountOf = MountIdOf;
  sources.deviceClaimed = ClaimedByTheKernel;
  sources.loopBackingOf = AskTheLoopDevice;
  sources.fileAt = [](const std::string& path) -> std::optional<FileIdentity> {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{{major(info.st_dev), minor(info.st_dev)}, static_cast<uint64_t>(info.st_ino)};
  };
  return sources;
}

Resolver::Resolver(Sources sources) : sources_(std::move(sources)) {
  const Sources system = SystemSources();
  if (!sources_.fileSystemOf) sources_.fileSystemOf = system.fileSystemOf;
  if (!sources_.blockDeviceOf) sources_.blockDeviceOf = system.blockDeviceOf;
  if (!sources_.mountOf) sources_.mountOf = system.mountOf;
  if (!sources_.deviceClaimed) sources_.deviceClaimed = system.deviceClaimed;
  if (!sources_.loopBackingOf) sources_.loopBackingOf = system.loopBackingOf;
  if (!sources_.fileAt) sources_.fileAt = system.fileAt;
}

std::optional<Devices> Resolver::DevicesUnderFolder(const std::string& folder) const {
  if (!sources_.fileSystemOf(folder)) return std::nullopt;
  Devices found;
  FollowFolder(folder, 0, found);
  return found;
}

std::optional<Devices> Resolver::DevicesOfDevice(const std::string& devicePath) const {
  const auto device = sources_.blockDeviceOf(devicePath);
  if (!device) return std::nullopt;
  Devices found;
  Follow(*device, false, 0, found);
  return found;
}

void Resolver::FollowFolder(const std::string& path, int depth, Devices& found) const {
  const auto device = sources_.fileSystemOf(path);
  if (depth > kDepthLimit || !device) {
    found.unmapped = true;
    return;
  }
  // Major 0: an anonymous device (tmpfs, a network share, FUSE, but also
  // btrfs and overlay, which do write to disks).
  if (device->major == 0)
    FollowMount(path, *device, depth + 1, found);
  else
    Follow(*device, true, depth + 1, found);
}

void Resolver::Follow(DeviceNumber device, bool throughLoopFiles, int depth, Devices& found) const {
  if (depth > kDepthLimit) {
    found.unmapped = true;
    return;
  }
  if (!found.devices.insert(device).second) return;
  const std::string folder = SysfsFolder(device);
  if (folder.empty()) return;  // the number itself is all we know
  std::error_code error;
  if (std::filesystem::exists(folder + "/partition", error)) {
    if (auto disk = DeviceOfSysfsFolder(std::filesystem::path(folder).parent_path().string()))
      Follow(*disk, throughLoopFiles, depth + 1, found);
  }
  for (const auto& member : std::filesystem::directory_iterator(folder + "/slaves", error)) {
    const std::string memberFolder = sources_.sysRoot + "/class/block/" + member.path().filename().string();
    if (auto number = DeviceOfSysfsFolder(memberFolder)) Follow(*number, throughLoopFiles, depth + 1, found);
  }
  if (!BackingFile(folder).empty()) FollowLoop(device, folder, throughLoopFiles, depth + 1, found);
}

void Resolver::FollowLoop(DeviceNumber loop, const std::string& sysfsFolder, bool throughLoopFiles, int depth,
                          Devices& found) const {
  const std::string path = BackingFile(sysfsFolder);
  const auto backing = sources_.loopBackingOf(loop);
  if (!backing) {
    // The loop device cannot be asked (an ordinary account may not open it):
    // its path, as it leads now, is all there is, and for a file under a
    // folder that cannot tell where the image lies.
    FollowLoopPath(path, throughLoopFiles, depth, found);
    if (throughLoopFiles && !sources_.blockDeviceOf(path)) found.unmapped = true;
    return;
  }
  // Over a block device the loop device's bytes are that device's (a
  // partition the kernel does not list, or a read-only view).
  if (backing->blockDevice) {
    Follow(*backing->blockDevice, throughLoopFiles, depth, found);
    return;
  }
  // An image file: where it lies matters only when writing into a folder may reach it.
  if (!throughLoopFiles) return;
  // The file system holding the file, when it has a block device of its own.
  if (backing->file.device.major != 0) Follow(backing->file.device, true, depth, found);
  // Its mount (btrfs, an overlay, tmpfs) is found by a path, which must lead
  // to the very file before and after it is followed.
  if (sources_.fileAt(path) != backing->file) {
    found.unmapped = true;
    return;
  }
  FollowFolder(path, depth, found);
  if (sources_.fileAt(path) != backing->file) found.unmapped = true;
}

void Resolver::FollowLoopPath(const std::string& backing, bool throughLoopFiles, int depth, Devices& found) const {
  if (auto block = sources_.blockDeviceOf(backing)) {
    Follow(*block, throughLoopFiles, depth, found);
  } else if (!sources_.fileSystemOf(backing)) {
    // Gone, hidden in another account's private folder or in a namespace of
    // its own. Only a path under /dev may name a device there; any other is
    // an image file, and where an image lies matters only when writing into
    // a folder may reach it.
    if (backing.starts_with("/dev/") || throughLoopFiles) found.unmapped = true;
  } else if (throughLoopFiles) {
    FollowFolder(backing, depth, found);
  }
}

std::optional<std::string> Resolver::LoopFileOf(const std::string& devicePath) const {
  const auto device = sources_.blockDeviceOf(devicePath);
  if (!device) return std::nullopt;
  std::string folder = SysfsFolder(*device);
  if (folder.empty()) return std::string();
  std::error_code error;
  if (std::filesystem::exists(folder + "/partition", error))
    folder = std::filesystem::path(folder).parent_path().string();
  return BackingFile(folder);
}

std::string Resolver::SysfsFolder(DeviceNumber device) const {
  std::error_code error;
  const auto folder = std::filesystem::canonical(sources_.sysRoot + "/dev/block/" + Name(device), error);
  return error ? std::string() : folder.string();
}

std::optional<DeviceNumber> Resolver::DeviceOfSysfsFolder(const std::string& folder) const {
  return ParseDeviceNumber(ReadFirstLine(folder + "/dev"));
}

void Resolver::FollowMount(const std::string& path, DeviceNumber device, int depth, Devices& found) const {
  // The mount that holds the path, by its id; a btrfs subvolume's device
  // number is its own and matches no line. Without an id, by the number.
  const auto id = sources_.mountOf(path);
  std::optional<base::MountInfoLine> mount;
  std::ifstream in(sources_.mountInfo);
  for (std::string line; std::getline(in, line);) {
    auto parsed = base::ParseMountInfoLine(line);
    if (parsed && (id ? parsed->id == *id : parsed->device == Name(device))) mount = parsed;
  }
  if (!mount) {
    found.unmapped = true;
    return;
  }
  if (InMemory(mount->type)) return;
  if (mount->type == "overlay") {
    std::istringstream options(mount->superOptions);
    for (std::string option; std::getline(options, option, ',');)
      if (option.starts_with("upperdir=")) FollowFolder(base::UnescapeMountField(option.substr(9)), depth + 1, found);
    return;
  }
  const auto source = mount->source.starts_with("/") ? sources_.blockDeviceOf(mount->source) : std::nullopt;
  if (!source) {
    found.unmapped = true;  // a network share, FUSE, a pool: no device to follow
    return;
  }
  if (mount->type == "btrfs") {
    const std::set<DeviceNumber> members = BtrfsMembers(*source);
    if (members.empty()) found.unmapped = true;
    for (const DeviceNumber& member : members) Follow(member, true, depth + 1, found);
  }
  Follow(*source, true, depth + 1, found);
}

std::set<DeviceNumber> Resolver::BtrfsMembers(DeviceNumber member) const {
  // /sys/fs/btrfs/<fsid>/devices/<name> links to each member's own folder.
  std::error_code error;
  for (const auto& fs : std::filesystem::directory_iterator(sources_.sysRoot + "/fs/btrfs", error)) {
    std::set<DeviceNumber> members;
    std::error_code inner;
    for (const auto& entry : std::filesystem::directory_iterator(fs.path() / "devices", inner)) {
      const auto target = std::filesystem::canonical(entry.path(), inner);
      if (auto number = inner ? std::nullopt : DeviceOfSysfsFolder(target.string())) members.insert(*number);
    }
    if (members.contains(member)) return members;
  }
  return {};
}

bool Resolver::InUse(DeviceNumber device) const {
  const auto claimed = sources_.deviceClaimed(device);
  if (!claimed || *claimed) return true;
  const std::string folder = SysfsFolder(device);
  std::error_code error;
  if (!folder.empty() &&
      std::filesystem::directory_iterator(folder + "/holders", error) != std::filesystem::directory_iterator())
    return true;
  // A loop device over it does not claim it. One that cannot be asked is
  // known by its path; one over what cannot be looked at may be over it.
  for (const auto& entry : std::filesystem::directory_iterator(sources_.sysRoot + "/class/block", error)) {
    const std::string path = BackingFile(entry.path().string());
    if (path.empty()) continue;
    const auto loop = DeviceOfSysfsFolder(entry.path().string());
    if (const auto backing = loop ? sources_.loopBackingOf(*loop) : std::nullopt) {
      if (backing->blockDevice == device) return true;
      continue;
    }
    const auto block = sources_.blockDeviceOf(path);
    if (block == device || (!block && !sources_.fileSystemOf(path))) return true;
  }
  return false;
}

bool Resolver::HoldNothingInUse(const Devices& disks) const {
  if (disks.unmapped) return false;
  for (const DeviceNumber& device : disks.devices) {
    if (InUse(device)) return false;
    const std::string folder = SysfsFolder(device);
    std::error_code error;
    for (const auto& child : std::filesystem::directory_iterator(folder, error)) {
      if (!std::filesystem::exists(child.path() / "partition", error)) continue;
      const auto partition = DeviceOfSysfsFolder(child.path().string());
      if (!partition || InUse(*partition)) return false;
    }
  }
  return true;
}

Placement FolderPlacement(const String& folder, const String& devicePath, const Resolver& resolver) {
  const auto written = resolver.DevicesUnderFolder(folder.bytes());
  const auto read = resolver.DevicesOfDevice(devicePath.bytes());
  if (!written || !read) return Placement::Unknown;
  for (const DeviceNumber& device : written->devices)
    if (read->devices.contains(device)) return Placement::SameDisk;
  // tmpfs: whatever the device rests on, writing here reaches no disk.
  if (written->devices.empty() && !written->unmapped) return Placement::OtherDisk;
  if (read->unmapped) return Placement::Unknown;
  if (written->unmapped && !resolver.HoldNothingInUse(*read)) return Placement::Unknown;
  return Placement::OtherDisk;
}

}  // namespace DiskIdentity
