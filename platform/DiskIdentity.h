#pragma once

#include <compare>
#include <cstdint>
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
// an md array (their "slaves"), every member of a btrfs file system, the
// block device under a loop device, and the file system holding a loop
// device's backing file. tmpfs lies on no disk. The device being read is
// followed the same way, except through a loop device's backing file when it
// is an ordinary file: writing next to that file never changes the bytes
// inside it.
//
// A loop device's backing file is what the loop device itself reports (its
// file system's device and the file's inode), not the path sysfs shows: that
// is the text the device was set up with, and a mount over the file's folder,
// the file deleted and another put in its place, or another mount namespace
// makes it lead elsewhere. The path serves only to find the file system's
// mount, and only while it leads to that very file; otherwise what lies
// under the file cannot be told. Where the loop device cannot be asked (an
// ordinary account may not open it) the path is followed as it leads now,
// and what lies under a file there cannot be told either.
//
// Storage whose block devices cannot be told (a network share, a FUSE file
// system without a device, a ZFS pool, a file that cannot be looked at) is
// marked unmapped: a folder there lies on another disk only when the read
// disk is known to hold nothing in use.
namespace DiskIdentity {

struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  auto operator<=>(const DeviceNumber&) const = default;
};

// A file by what the kernel knows it as: its file system's device and its inode.
struct FileIdentity {
  DeviceNumber device;
  uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// What a loop device reports of the file behind it.
struct LoopBacking {
  FileIdentity file;
  // The block device, when the file is one.
  std::optional<DeviceNumber> blockDevice;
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
  // The id of the mount that holds a path, as mountinfo's first field has it.
  std::function<std::optional<int>(const std::string& path)> mountOf;
  // Whether the kernel holds the block device for something (a mounted file
  // system, an array, a pool, a volume): an exclusive open is refused. None
  // when it cannot be told.
  std::function<std::optional<bool>(DeviceNumber device)> deviceClaimed;
  // What the loop device of that number reports of its backing file
  // (LOOP_GET_STATUS64); none when it cannot be asked.
  std::function<std::optional<LoopBacking>(DeviceNumber loop)> loopBackingOf;
  // The file a path leads to (stat).
  std::function<std::optional<FileIdentity>(const std::string& path)> fileAt;
};
Sources SystemSources();

// The block devices under a folder or a device, whole disks included.
struct Devices {
  std::set<DeviceNumber> devices;
  // Part of it rests on storage whose block devices cannot be told.
  bool unmapped = false;
};

class Resolver {
 public:
  explicit Resolver(Sources sources = SystemSources());

  // Every block device that writing into the folder may write to; none at
  // all for tmpfs. Nothing when the folder cannot be looked at.
  std::optional<Devices> DevicesUnderFolder(const std::string& folder) const;
  // Every block device holding the device's data. Nothing when the path is
  // not a block device.
  std::optional<Devices> DevicesOfDevice(const std::string& devicePath) const;
  // True when no block device of these disks (nor any partition of them) is
  // held by the kernel, has a volume or array over it, or backs a loop
  // device: nothing can then write to them through a file system.
  bool HoldNothingInUse(const Devices& disks) const;
  // The file behind the loop device that the device is, or is a partition
  // of: what names a disk image from one attachment to the next, while the
  // loop device's number may change. "" for a device on no loop device;
  // none when the path is not a block device.
  std::optional<std::string> LoopFileOf(const std::string& devicePath) const;

 private:
  void Follow(DeviceNumber device, bool throughLoopFiles, int depth, Devices& found) const;
  void FollowFolder(const std::string& path, int depth, Devices& found) const;
  void FollowLoop(DeviceNumber loop, const std::string& sysfsFolder, bool throughLoopFiles, int depth,
                  Devices& found) const;
  // A loop device's file by the path sysfs shows, where the loop device itself cannot be asked.
  void FollowLoopPath(const std::string& backing, bool throughLoopFiles, int depth, Devices& found) const;
  // What a mount without a block device of its own writes to, found by the
  // mount holding the path: btrfs members, the block device named as its
  // source, an overlay's upper folder; nothing for tmpfs.
  void FollowMount(const std::string& path, DeviceNumber device, int depth, Devices& found) const;
  std::set<DeviceNumber> BtrfsMembers(DeviceNumber member) const;
  bool InUse(DeviceNumber device) const;
  // The sysfs folder of a device number ("" when the kernel shows none).
  std::string SysfsFolder(DeviceNumber device) const;
  std::optional<DeviceNumber> DeviceOfSysfsFolder(const std::string& folder) const;

  Sources sources_;
};

enum class Placement { OtherDisk, SameDisk, Unknown };

// Where the folder lies with respect to the disk of the block device at
// devicePath. Unknown when either cannot be looked at, or when the folder
// rests on unmapped storage and the disk may be in use.
Placement FolderPlacement(const String& folder, const String& devicePath, const Resolver& resolver = Resolver());

}  // namespace DiskIdentity
