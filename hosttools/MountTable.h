#pragma once

#include <string>
#include <vector>

#include "hosttools/Device.h"

namespace hosttools {

// mount: one line per mounted file system, "<device> on <mount point>
// (<type>, <options>)", devices of the namespace written with the device
// directory. Kernel-internal file systems (proc, sysfs, cgroups ...) are left out.
std::string FormatMountLines(const HostState& state);

// The mount that holds path: the longest mount point that contains it.
const Mount* MountHolding(const HostState& state, const std::string& path);

struct DfResult {
  std::string out, err;
  int status = 0;
};

// df [-k] [path ...]: a header, then per path one line of blank-separated
// fields: file system, size, used, available (blocks of blockBytes),
// capacity with "%", mount point. Without a path, every mounted file system.
DfResult RunDf(const HostState& state, const std::vector<std::string>& paths, unsigned blockBytes);

// The line of one file system, for given byte figures (tests check the arithmetic).
std::string DfLine(const std::string& fileSystem, uint64_t total, uint64_t used, uint64_t available,
                   unsigned blockBytes, const std::string& mountPoint);

}  // namespace hosttools
