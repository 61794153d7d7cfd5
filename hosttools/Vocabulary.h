#pragma once

#include <string>

#include "hosttools/Device.h"

// The older platform's words for what Linux tells about a device.
namespace hosttools {

// "Content": a whole disk's partition scheme, a partition's type, or the kind
// of file system on a disk that has no partition table.
std::string ContentOf(const HostState& state, const Device& device);
// "Content Hint": the partition type; empty for a whole disk.
std::string ContentHintOf(const Device& device);
// "Leaf": the medium holds no further partitions.
bool IsLeaf(const HostState& state, const Device& device);
// The icon file name: Internal.icns, External.icns, Removable.icns, CD.icns ...
std::string IconFileOf(const Device& device);
// The "+-o" name of the medium: "<model> Media" for a disk.
std::string MediaNameOf(const Device& device);
// The file-system line of diskutil: "MS-DOS FAT16", "NTFS", "HFS+" ...
std::string FileSystemNameOf(const Device& device);
// The type word of a mount line: msdos, ntfs, hfs, cd9660 ...
std::string MountTypeName(const std::string& kernelType);

}  // namespace hosttools
