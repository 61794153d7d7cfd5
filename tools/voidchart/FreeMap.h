#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The free-space map of one volume, as the scan window reads it: the volume's
// allocation block size and count, and its free space as ascending, merged
// runs of 512-byte sectors counted from the start of the device.
struct SectorRun {
  uint64_t start = 0;
  uint64_t length = 0;
  bool operator==(const SectorRun&) const = default;
};

struct FreeMap {
  uint64_t embeddedStart = 0;  // sectors before the volume proper (HFS wrapper)
  uint64_t blockSize = 0;      // bytes per allocation block
  uint64_t totalBlocks = 0;
  std::vector<SectorRun> free;

  uint64_t freeSectors() const;
};

// Collects free allocation blocks, given in ascending order, as merged runs.
class RunBuilder {
 public:
  // firstSector: sector of block 0; sectorsPerBlock: blockSize / 512.
  RunBuilder(uint64_t firstSector, uint64_t sectorsPerBlock) : first_(firstSector), per_(sectorsPerBlock) {}
  void addFreeBlocks(uint64_t block, uint64_t count = 1);
  std::vector<SectorRun> take() { return std::move(runs_); }

 private:
  uint64_t first_, per_;
  std::vector<SectorRun> runs_;
};

// The tool's output lines: embedded_start, blockSize, totalBlocks, Blankspace.
std::vector<std::string> MapLines(const FreeMap& map);
