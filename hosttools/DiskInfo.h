#pragma once

#include <string>

#include "hosttools/Device.h"

namespace hosttools {

// diskutil info <device>: one "   Label:   value" line per fact, among them
// "File System:" naming the file system ("MS-DOS FAT32", "NTFS", "HFS+" ...).
std::string FormatDiskInfo(const HostState& state, const Device& device);

// disktool -g <device>: the volume's text encoding. HFS volumes report 0.
std::string FormatVolumeEncoding(const HostState& state, const Device& device);

}  // namespace hosttools
