#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/String.h"

// Whether writing into a folder could land on the disk a device lives on,
// told by the kernel's device numbers rather than by names: a name tells
// nothing about a mapped volume, a RAID member or a loop device's file.
//
// A file system is followed down to the whole disks under it: its block
// device (stat), a partition's disk, the members of a device-mapper volume or
// an md array (their "slaves"), and the file system holding a loop device's
// backing file. A file system without a block device (tmpfs, a network share)
// lies on no disk. The device being read is followed the same way, except
// through a loop device's backing file: writing next to that file never
// changes the bytes inside it.
namespace DiskIdentity {

struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  auto operator<=>(const DeviceNumber&) const = default;
};

// Where the facts come from; tests point them at a tree of their own.
struct Sources {
  std::string sysRoot = "/sys";
  std::string mountInfo = "/proc/self/mountinfo";
  // The device number of the file system holding a path (stat's st_dev).
  std::function<std::optional<DeviceNumber>(const std::string& path)> fileSystemOf;
  // The device number of a block device node (stat's st_rdev); none for
  // anything that is not a block device.
  std::function<std::optional<DeviceNumber>(const std::string& path)> blockDeviceOf;
};
Sources SystemSources();

class Resolver {
 public:
  explicit Resolver(Sources sources = SystemSources());

  // Every block device that writing into the folder may write to, whole
  // disks included; empty for a file system on no block device. None when
  // the folder cannot be looked at.
  std::optional<std::set<DeviceNumber>> DevicesUnderFolder(const std::string& folder) const;
  // Every block device holding the device's data, its whole disks included.
  // None when the path is not a block device.
  std::optional<std::set<DeviceNumber>> DevicesOfDevice(const std::string& devicePath) const;
  // The file behind the loop device that the device is, or is a partition
  // of: what names a disk image from one attachment to the next, while the
  // loop device's number may change. "" for a device on no loop device;
  // none when the path is not a block device.
  std::optional<std::string> LoopFileOf(const std::string& devicePath) const;

 private:
  void Follow(DeviceNumber device, bool throughLoopFiles, int depth, std::set<DeviceNumber>& found) const;
  void FollowFolder(const std::string& path, int depth, std::set<DeviceNumber>& found) const;
  // The sysfs folder of a device number ("" when the kernel shows none).
  std::string SysfsFolder(DeviceNumber device) const;
  std::optional<DeviceNumber> DeviceOfSysfsFolder(const std::string& folder) const;
  // What a mount without a block device of its own writes through: the
  // block device named as its source, or an overlay's upper folder.
  void FollowMount(DeviceNumber device, int depth, std::set<DeviceNumber>& found) const;

  Sources sources_;
};

enum class Placement { OtherDisk, SameDisk, Unknown };

// Where the folder lies with respect to the disk of the block device at
// devicePath. Unknown when either cannot be looked at.
Placement FolderPlacement(const String& folder, const String& devicePath, const Resolver& resolver = Resolver());

}  // namespace DiskIdentity
