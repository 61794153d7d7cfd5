#pragma once

#include <string>

#include "hosttools/Device.h"

namespace hosttools {

struct LinuxRoots {
  std::string sysRoot = "/sys";
  std::string devRoot = "/dev";
  std::string mountInfo = "/proc/self/mountinfo";
  std::string udevData = "/run/udev/data";
  bool probe = true;   // read partition tables and file systems with libblkid
  int probeUnit = -1;  // at 0 or above: only that disk and its partitions are read
};

// Describes the devices of the namespace folder from sysfs, libblkid, the
// udev database (when there is one) and the mount table. A namespace folder
// without entries is read as a fresh run would number the disks.
HostState LoadFromLinux(const std::string& deviceDirectory, const LinuxRoots& roots = LinuxRoots());

// The mount table of mountinfo; devices are matched to namespace names.
std::vector<Mount> ReadMountInfo(const std::string& path);

// Fills the contents fields of device still empty from what libblkid finds
// in the file or device at path (fixtures describe image files this way).
void ProbeInto(Device& device, const std::string& path);

// MBR partition type byte → the older platform's partition type name.
std::string MbrTypeName(unsigned type);

}  // namespace hosttools
