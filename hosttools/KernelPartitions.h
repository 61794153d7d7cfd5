#pragma once

#include <string>
#include <vector>

#include "hosttools/Namespace.h"

// Partitions the kernel did not make itself. A kernel built without the
// reader for a disk's partition table type shows the disk with no partitions
// at all, a loop device attached with partition scanning (losetup -P)
// included, so none of them could be picked. The table is then read here and
// each partition it lists is handed to the kernel, as partx -a does. That
// takes the right to administer block devices; without it nothing changes.
namespace hosttools {

// The whole disks among devices (of the kernel under sysRoot) of which it
// lists no partition. A loop device attached without partition scanning is
// not one: it was meant whole, and partitions added to it would outlive its
// detaching and then describe whatever image it holds next.
std::vector<KernelBlockDevice> DisksWithoutPartitions(const std::string& sysRoot,
                                                      const std::vector<KernelBlockDevice>& devices);

// Reads the partition table of the disk at node (a block device) and adds
// each partition it lists to the kernel; the number added. A disk that holds
// a file system of its own as well as something read as a table is left
// alone: which of the two is real cannot be told.
int AddTablePartitions(const std::string& node);

}  // namespace hosttools
