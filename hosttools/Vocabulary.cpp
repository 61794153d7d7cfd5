/*
 * Translates what is known of a device, such as its table type, partition type, file system and
 * attachment, into the words and icon names the tools print. The functions keep no state and read
 * nothing from the machine; those that depend on a disk's partitions ask the HostState. File
 * systems have three separate vocabularies, for content, for display and for mount lines, so a new
 * type may need an entry in each.
 */
#include "hosttools/Vocabulary.h"

#include <cstdlib>

#include "base/Text.h"
#include "hosttools/LinuxSource.h"
#include "hosttools/Text.h"

namespace hosttools {

namespace {

std::string fsContent(const Device& device) {
  const std::string& fs = device.fsType;
  if (fs == "vfat" || fs == "msdos") {
    // Cuts the "FAT" off the version: "FAT16" gives "DOS_FAT_16". With nothing after the first
    // three characters, 32 is assumed.
    std::string bits = device.fsVersion.size() > 3 ? device.fsVersion.substr(3) : "";
    return "DOS_FAT_" + (bits.empty() ? std::string("32") : bits);
  }
  if (fs == "ntfs" || fs == "ntfs3") return "Windows_NTFS";
  if (fs == "hfsplus" || fs == "hfs") return "Apple_HFS";
  if (fs == "exfat") return "Windows_FAT_32";
  if (base::StartsWith(fs, "ext") || fs == "xfs" || fs == "btrfs") return "Linux";
  if (fs == "iso9660" || fs == "udf") return "CD_ROM_Mode_1";
  // An unknown file system gives an empty content.
  return {};
}

}  // namespace

// On a whole disk the partition table goes before the file system, which is used when no table
// applies. Partitions are described by their type alone.
std::string ContentOf(const HostState& state, const Device& device) {
  if (device.whole()) {
    if (device.tableType == "gpt") return "GUID_partition_scheme";
    if (device.tableType == "dos") return "FDisk_partition_scheme";
    if (device.tableType == "mac") return "Apple_partition_scheme";
    // Other table types count only if partitions were found; without them the disk is described by
    // its file system.
    if (!device.tableType.empty() && state.HasPartitions(device)) return device.tableType + "_partition_scheme";
    return fsContent(device);
  }
  return ContentHintOf(device);
}

std::string ContentHintOf(const Device& device) {
  if (device.whole()) return {};
  // MBR types arrive as hexadecimal text, so "0x7" is parsed to 7 and then named. Other partition
  // types are returned as they stand.
  if (device.tableType == "dos" && base::StartsWith(device.partType, "0x"))
    return MbrTypeName(static_cast<unsigned>(std::strtoul(device.partType.c_str(), nullptr, 16)));
  return device.partType;
}

// A partition that contains others is no leaf, and neither is a disk with partitions.
bool IsLeaf(const HostState& state, const Device& device) {
  if (device.whole()) return !state.HasPartitions(device);
  return !device.container;
}

std::string IconFileOf(const Device& device) {
  // The switch has no default, so the compiler can warn when a new attachment is not handled; the
  // return below it covers values outside the list.
  switch (device.attachment) {
    case Attachment::Internal:
      return "Internal.icns";
    case Attachment::Removable:
      return "Removable.icns";
    case Attachment::Optical:
      return device.opticalIcon.empty() ? "CD.icns" : device.opticalIcon;
    case Attachment::External:
    case Attachment::DiskImage:
      return "External.icns";
  }
  return "External.icns";
}

// Partition 2 without a name becomes "Untitled 2@2", and one named "EFI" as number 1 becomes
// "EFI@1". The number keeps partitions of equal name on a disk apart.
std::string MediaNameOf(const Device& device) {
  if (device.whole()) return (device.model.empty() ? std::string("Disk") : device.model) + " Media";
  std::string name = device.partName.empty() ? "Untitled " + std::to_string(device.partition) : device.partName;
  return name + "@" + std::to_string(device.partition);
}

std::string FileSystemNameOf(const Device& device) {
  const std::string& fs = device.fsType;
  if (fs.empty()) return "None";
  if (fs == "vfat" || fs == "msdos")
    return "MS-DOS " + (device.fsVersion.empty() ? std::string("FAT") : device.fsVersion);
  if (fs == "ntfs" || fs == "ntfs3") return "NTFS";
  if (fs == "hfsplus") return "HFS+";
  if (fs == "hfs") return "HFS";
  if (fs == "exfat") return "ExFAT";
  if (fs == "iso9660") return "ISO 9660";
  if (fs == "udf") return "UDF";
  // Capitalises the first letter, so "ext4" becomes "Linux Ext4"; "exfat" does not begin with
  // "ext" and has its own line above.
  if (base::StartsWith(fs, "ext")) return "Linux " + ToUpper(fs.substr(0, 1)) + fs.substr(1);
  return fs;
}

std::string MountTypeName(const std::string& kernelType) {
  if (kernelType == "vfat" || kernelType == "msdos" || kernelType == "fat") return "msdos";
  // The kernel reports fuseblk for NTFS volumes mounted through ntfs-3g.
  if (kernelType == "ntfs" || kernelType == "ntfs3" || kernelType == "fuseblk") return "ntfs";
  if (kernelType == "hfsplus" || kernelType == "hfs") return "hfs";
  if (kernelType == "iso9660") return "cd9660";
  if (kernelType == "devtmpfs") return "devfs";
  return kernelType;
}

}  // namespace hosttools
