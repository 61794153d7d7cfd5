#include "tools/voidchart/FreeMap.h"

#include <cstdio>

namespace {

// The run fields are fixed-width: twenty decimal digits, zero-padded.
std::string Digits20(uint64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%020llu", static_cast<unsigned long long>(value));
  return buf;
}

}  // namespace

uint64_t FreeMap::freeSectors() const {
  uint64_t total = 0;
  for (const auto& run : free) total += run.length;
  return total;
}

void RunBuilder::addFreeBlocks(uint64_t block, uint64_t count) {
  if (count == 0) return;
  uint64_t start = first_ + block * per_, length = count * per_;
  if (!runs_.empty() && runs_.back().start + runs_.back().length == start) {
    runs_.back().length += length;
  } else {
    runs_.push_back({start, length});
  }
}

std::vector<std::string> MapLines(const FreeMap& map) {
  std::string blank = "VDB,Blankspace" + Digits20(map.free.size());
  blank.reserve(blank.size() + map.free.size() * 40);
  for (const auto& run : map.free) blank += Digits20(run.start) + Digits20(run.length);
  return {"VDB,embedded_start," + std::to_string(map.embeddedStart), "VDB,blockSize," + std::to_string(map.blockSize),
          "VDB,totalBlocks," + std::to_string(map.totalBlocks), std::move(blank)};
}
