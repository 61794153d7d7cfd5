#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The free-space map of one volume, as the scan window reads it: the volume's
// allocation block size and count, and its free space as ascending, merged
// runs of 512-byte sectors counted from the start of the device.
//
// The free space is never held: walkFree reads the volume's allocation map
// anew on every call and hands out its free blocks as it goes, so the tool's
// memory stays the same whatever the size of the volume and however finely
// its free space is cut up.
struct SectorRun {
  uint64_t start = 0;
  uint64_t length = 0;
  bool operator==(const SectorRun&) const = default;
};

// Takes `count` free allocation blocks from `block` on; called in ascending
// order of blocks.
using FreeBlockSink = std::function<void(uint64_t block, uint64_t count)>;

struct FreeMap {
  uint64_t embeddedStart = 0;  // sectors before the volume proper (HFS wrapper)
  uint64_t blockSize = 0;      // bytes per allocation block
  uint64_t totalBlocks = 0;
  uint64_t firstSector = 0;                            // sector of allocation block 0
  std::function<void(const FreeBlockSink&)> walkFree;  // may throw VolumeError
};

// The map's free runs in sectors, ascending, adjacent ones merged, each handed
// to visit once it is complete.
void ForEachFreeRun(const FreeMap& map, const std::function<void(const SectorRun&)>& visit);

// Writes the tool's lines: embedded_start, blockSize, totalBlocks and the
// Blankspace line, whose run count comes before its runs. The runs are
// counted in a first walk and written in a second, a piece at a time.
// Returns false when the output is gone.
bool WriteMapLines(const FreeMap& map, int fd = 1);
