#pragma once

#include <cstdint>
#include <vector>

#include "platform/String.h"

// What one salvage writes, taken from the found files when it starts: a
// scan or an import that runs later changes nothing here.
struct SalvageItem {
  uint64_t start = 0;   // byte offset on the source
  uint64_t length = 0;  // bytes
  String source;        // the block device the tool reads
  String type;          // names the type folder
  String extension;     // of the output file, "none" included
  uint32_t record = 0;  // the found file it came from, for the owner's own use
};

using SalvageJob = std::vector<SalvageItem>;

inline uint64_t TotalBytes(const SalvageJob& job) {
  uint64_t total = 0;
  for (const SalvageItem& item : job) total += item.length;
  return total;
}
