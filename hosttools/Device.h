#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One description of the machine's devices, filled either from Linux
// (LinuxSource) or from a test fixture (FixtureSource). Every stand-in tool
// prints from this description and from nothing else.
namespace hosttools {

// How the drive is attached; decides its icon and which driver class of the
// registry carries its serial number.
enum class Attachment { Internal, External, Removable, Optical, DiskImage };

struct Device {
  std::string bsdName;     // disk2 or disk2s1
  int unit = -1;           // the 2 of disk2
  int partition = 0;       // the 1 of disk2s1; 0 for a whole disk
  std::string node;        // what the namespace link points at (/dev/sda1, an image file)
  std::string kernelName;  // sda1; empty in fixture mode

  uint64_t size = 0;         // bytes
  uint32_t blockSize = 512;  // logical block size in bytes
  uint64_t base = 0;         // byte offset of a partition on its disk
  bool writable = true;
  unsigned major = 0, minor = 0;

  // Drive facts, the same for a disk and its partitions.
  Attachment attachment = Attachment::Internal;
  std::string opticalIcon;  // CD.icns, DVD.icns ... for optical media
  bool removable = false;
  bool ataTransport = false;  // serial lives with the ATA device rather than the disk driver
  std::string model;          // registry name without " Media"
  std::string serial;
  std::string revision;

  // Contents.
  std::string tableType;   // gpt, dos, mac on a whole disk with a partition table
  std::string partType;    // GPT type GUID, MBR type byte (0x0c) or map name
  std::string partUuid;    // GPT partition GUID
  std::string partName;    // GPT partition name
  bool container = false;  // an extended MBR partition: holds others, no file system
  std::string fsType;      // vfat, ntfs, hfsplus, ext4 ... as libblkid names them
  std::string fsVersion;   // FAT16, FAT32 ...
  std::string fsLabel;
  std::string fsUuid;
  std::optional<int> encoding;  // text encoding a volume reports (fixtures may set it)

  bool whole() const { return partition == 0; }

  // A partition reports the drive facts of the disk it lies on.
  void TakeDriveFactsFrom(const Device& disk) {
    attachment = disk.attachment;
    opticalIcon = disk.opticalIcon;
    removable = disk.removable;
    ataTransport = disk.ataTransport;
    model = disk.model;
    serial = disk.serial;
    revision = disk.revision;
  }
};

struct Mount {
  std::string source;                // as the kernel shows it: /dev/sda1, tmpfs, proc
  std::string mountPoint;            // decoded path
  std::string fsType;                // kernel type name
  std::vector<std::string> options;  // kernel options, ro/rw first
  unsigned major = 0, minor = 0;
  std::string bsdName;  // the namespace device mounted here, if any

  // Figures a fixture fixes for df; otherwise statvfs answers.
  std::optional<uint64_t> totalBytes, usedBytes, availableBytes;
};

struct HostState {
  std::string deviceDirectory;  // ends in "/"
  std::vector<Device> devices;  // whole disks in unit order, each followed by its partitions
  std::vector<Mount> mounts;    // in mount-table order
  bool fixture = false;

  const Device* Find(const std::string& bsdName) const;
  const Device* WholeDiskOf(const Device& device) const;
  std::vector<const Device*> PartitionsOf(const Device& disk) const;
  const Mount* MountOf(const Device& device) const;  // first mount of that device
  bool HasPartitions(const Device& disk) const;
};

// The names the older platform uses for a device: disk<N> and disk<N>s<M>.
bool ParseBsdName(const std::string& name, int* unit, int* partition);

}  // namespace hosttools
