#pragma once

// A large FAT32 volume in a sparse file whose clusters are in use and free by
// turns: the most free runs a volume of its size can have. mkfs.fat lays the
// volume out; the FAT entries are written here directly, since the volume is
// never mounted. Only the FATs take disk space. Shared by the free-space
// tool's tests and its benchmark.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tooltest {

struct CheckeredFat {
  std::string path;
  uint64_t clusters = 0;           // data clusters, numbered from 2
  uint64_t sectorsPerCluster = 0;  // of 512 bytes
  uint64_t firstDataSector = 0;    // sector of cluster 2
  uint64_t freeRuns = 0;           // the odd clusters, each a run of its own
  uint64_t fatOffset = 0;          // bytes before the first FAT
  uint64_t fatBytes = 0;           // of one FAT

  // The n-th free run (from 0) in 512-byte sectors: cluster 3 + 2n.
  uint64_t runStart(uint64_t n) const { return firstDataSector + (1 + 2 * n) * sectorsPerCluster; }
};

// nullopt when mkfs.fat is missing or the file cannot be written.
inline std::optional<CheckeredFat> MakeCheckeredFat32(const std::string& path, uint64_t bytes, int sectorsPerCluster) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::string mkfs = "mkfs.fat -F 32 -S 512 -s " + std::to_string(sectorsPerCluster) + " " + path + " >/dev/null 2>&1";
  uint8_t boot[512];
  if (std::system(mkfs.c_str()) != 0 || ::pread(fd, boot, sizeof boot, 0) != sizeof boot) {
    ::close(fd);
    return std::nullopt;
  }
  auto le16 = [&](int at) { return uint64_t{boot[at]} | uint64_t{boot[at + 1]} << 8; };
  auto le32 = [&](int at) { return le16(at) | le16(at + 2) << 16; };
  const uint64_t reserved = le16(14), fats = boot[16], fatSectors = le32(36), total = le32(32);
  CheckeredFat fat;
  fat.path = path;
  fat.sectorsPerCluster = boot[13];
  fat.firstDataSector = reserved + fats * fatSectors;
  fat.clusters = (total - fat.firstDataSector) / fat.sectorsPerCluster;
  fat.freeRuns = fat.clusters / 2;  // 3, 5, ... up to the last cluster, clusters + 1
  fat.fatOffset = reserved * 512;
  fat.fatBytes = fatSectors * 512;

  // Entries 0 and 1 and the root folder's cluster 2 stay as mkfs.fat wrote
  // them; from 3 on, odd clusters are free and even ones hold a one-cluster file.
  const uint64_t entries = fat.clusters + 2;
  std::vector<uint8_t> chunk(4 << 20);
  for (uint64_t copy = 0; copy < fats; ++copy) {
    const uint64_t fatStart = (reserved + copy * fatSectors) * 512;
    for (uint64_t first = 3; first < entries; first += chunk.size() / 4) {
      const uint64_t count = std::min<uint64_t>(chunk.size() / 4, entries - first);
      for (uint64_t i = 0; i < count; ++i) {
        const uint32_t value = (first + i) % 2 ? 0 : 0x0FFFFFFF;
        for (int b = 0; b < 4; ++b) chunk[i * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
      }
      const auto length = static_cast<size_t>(count * 4);
      if (::pwrite(fd, chunk.data(), length, static_cast<off_t>(fatStart + first * 4)) !=
          static_cast<ssize_t>(length)) {
        ::close(fd);
        return std::nullopt;
      }
    }
  }
  ::close(fd);
  return fat;
}

}  // namespace tooltest
