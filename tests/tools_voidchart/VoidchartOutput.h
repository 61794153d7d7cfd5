/*
 * Turns the tool's printed lines into a ParsedMap and checks their form on the way. ParseMap
 * collects the header values and the runs, and reports a malformed map through gtest expectations,
 * so it belongs inside a running test. The byte queries then search the runs, which are kept in
 * 512-byte sectors.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The free-space map as the scan window reads it from the tool's lines.
struct ParsedMap {
  bool haveMap = false;
  std::string fatal;
  uint64_t embedded = 0, blockSize = 0, totalBlocks = 0;
  struct Run {
    uint64_t start, length;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> runs;
  uint64_t freeSectors() const {
    uint64_t n = 0;
    for (auto r : runs) n += r.length;
    return n;
  }
  // True when a single run covers the range; a run {16, 64} covers bytes 8192 up to 40960.
  bool contains(uint64_t byteStart, uint64_t byteLength) const {
    for (auto r : runs)
      if (byteStart >= r.start * 512 && byteStart + byteLength <= (r.start + r.length) * 512) return true;
    return false;
  }
  bool overlaps(uint64_t byteStart, uint64_t byteLength) const {
    for (auto r : runs)
      if (byteStart < (r.start + r.length) * 512 && r.start * 512 < byteStart + byteLength) return true;
    return false;
  }
};

inline ParsedMap ParseMap(const std::vector<std::string>& lines) {
  ParsedMap m;
  int vdb = 0;
  for (const auto& l : lines) {
    if (l.rfind("FATALDISKERROR:", 0) == 0) m.fatal = l;
    if (l.rfind("VDB,", 0) == 0) ++vdb;
    if (l.rfind("VDB,embedded_start,", 0) == 0) m.embedded = std::stoull(l.substr(19));
    if (l.rfind("VDB,blockSize,", 0) == 0) m.blockSize = std::stoull(l.substr(14));
    if (l.rfind("VDB,totalBlocks,", 0) == 0) m.totalBlocks = std::stoull(l.substr(16));
    if (l.rfind("VDB,Blankspace", 0) == 0) {
      m.haveMap = true;
      // Twenty digits of count follow the 14-character tag, so records start at column 34;
      // counting from 0, record 1 has its start at 74 and its length at 94.
      uint64_t count = std::stoull(l.substr(14, 20));
      EXPECT_EQ(l.size(), 34 + 40 * count) << "fixed-width records";
      for (uint64_t i = 0; i < count && 34 + 40 * (i + 1) <= l.size(); ++i)
        m.runs.push_back({std::stoull(l.substr(34 + 40 * i, 20)), std::stoull(l.substr(54 + 40 * i, 20))});
    }
  }
  if (m.haveMap) {
    EXPECT_EQ(vdb, 4) << "embedded_start, blockSize, totalBlocks, Blankspace";
  }
  for (size_t i = 0; i < m.runs.size(); ++i) {
    EXPECT_GT(m.runs[i].length, 0u);
    if (i > 0) {
      // Strictly greater, so touching runs such as {7, 1} and {8, 2} fail.
      EXPECT_GT(m.runs[i].start, m.runs[i - 1].start + m.runs[i - 1].length) << "ascending, adjacent runs merged";
    }
  }
  return m;
}
