#include "hosttools/KernelPartitions.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <linux/blkpg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "hosttools/Text.h"

namespace hosttools {

namespace {

constexpr long long kSector = 512;  // libblkid counts partitions in these

// An extended partition is added as the kernel adds it: its first kilobyte
// only, so that it never overlaps the logical partitions inside it.
constexpr long long kExtendedSectors = 2;

bool addPartition(int fd, int number, long long startSector, long long sectors) {
  blkpg_partition partition{};
  partition.start = startSector * kSector;
  partition.length = sectors * kSector;
  partition.pno = number;
  blkpg_ioctl_arg request{};
  request.op = BLKPG_ADD_PARTITION;
  request.datalen = sizeof partition;
  request.data = &partition;
  return ioctl(fd, BLKPG, &request) == 0;
}

}  // namespace

std::vector<KernelBlockDevice> DisksWithoutPartitions(const std::string& sysRoot,
                                                      const std::vector<KernelBlockDevice>& devices) {
  std::set<std::string> partitioned;
  for (const KernelBlockDevice& device : devices)
    if (device.partition) partitioned.insert(device.parent);
  std::vector<KernelBlockDevice> disks;
  for (const KernelBlockDevice& device : devices) {
    if (device.partition || partitioned.count(device.name)) continue;
    const std::string scan = WithSlash(sysRoot) + "class/block/" + device.name + "/loop/partscan";
    if (FileExists(scan) && ReadNumber(scan) == 0) continue;
    disks.push_back(device);
  }
  return disks;
}

int AddTablePartitions(const std::string& node) {
  // Never waits on a device that blocks its opening; only block devices.
  const int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISBLK(status.st_mode)) {
    close(fd);
    return 0;
  }
  int added = 0;
  blkid_probe probe = blkid_new_probe();
  if (probe && blkid_probe_set_device(probe, fd, 0, 0) == 0) {
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_enable_partitions(probe, 1);
    // The safe probe refuses a disk that reads both as a file system and as
    // a table; a file system alone brings no table.
    if (blkid_do_safeprobe(probe) == 0 && !blkid_probe_has_value(probe, "TYPE")) {
      if (blkid_partlist list = blkid_probe_get_partitions(probe)) {
        const int count = blkid_partlist_numof_partitions(list);
        for (int i = 0; i < count; ++i) {
          blkid_partition entry = blkid_partlist_get_partition(list, i);
          const int number = entry ? blkid_partition_get_partno(entry) : 0;
          long long sectors = entry ? static_cast<long long>(blkid_partition_get_size(entry)) : 0;
          if (number <= 0 || sectors <= 0) continue;
          if (blkid_partition_is_extended(entry)) sectors = std::min(sectors, kExtendedSectors);
          if (addPartition(fd, number, static_cast<long long>(blkid_partition_get_start(entry)), sectors)) ++added;
        }
      }
    }
  }
  if (probe) blkid_free_probe(probe);
  close(fd);
  return added;
}

}  // namespace hosttools
