#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/voidchart/Device.h"
#include "tools/voidchart/FreeMap.h"

namespace {

using Blocks = std::vector<std::pair<uint64_t, uint64_t>>;  // block, count

// A map of 1024-byte blocks from sector 100 whose walks hand out the given
// free blocks, one list per walk (the last one again after that).
FreeMap mapOf(std::vector<Blocks> walks, int* walked) {
  FreeMap map;
  map.blockSize = 1024;
  map.totalBlocks = 1000;
  map.firstSector = 100;
  map.walkFree = [walks, walked](const FreeBlockSink& take) {
    const auto& blocks = walks[std::min<size_t>((*walked)++, walks.size() - 1)];
    for (auto [block, count] : blocks) {
      if (count == 0) throw VolumeError("read error on the test device");
      take(block, count);
    }
  };
  return map;
}

std::string digits(uint64_t v) {
  std::string s = std::to_string(v);
  return std::string(20 - s.size(), '0') + s;
}

std::string record(uint64_t start, uint64_t length) { return digits(start) + digits(length); }

// What WriteMapLines wrote; *failed tells whether it threw.
std::string written(const FreeMap& map, bool* failed = nullptr) {
  FILE* out = tmpfile();
  try {
    EXPECT_TRUE(WriteMapLines(map, fileno(out)));
    if (failed) *failed = false;
  } catch (const VolumeError&) {
    if (!failed) ADD_FAILURE() << "WriteMapLines threw";
    if (failed) *failed = true;
  }
  std::string text(static_cast<size_t>(ftell(out)), '\0');
  rewind(out);
  text.resize(fread(text.data(), 1, text.size(), out));
  fclose(out);
  return text;
}

const std::string kHead = "VDB,embedded_start,0\nVDB,blockSize,1024\nVDB,totalBlocks,1000\nVDB,Blankspace";

}  // namespace

TEST(FreeMap, AdjacentBlocksMergeIntoOneRun) {
  int walked = 0;
  FreeMap map = mapOf({{{3, 1}, {4, 2}, {9, 1}, {10, 1}, {20, 5}}}, &walked);
  EXPECT_EQ(written(map), kHead + digits(3) + record(106, 6) + record(118, 4) + record(140, 10) + "\n");
  EXPECT_EQ(walked, 2) << "counted, then written";
}

// A volume in use may change between the walks: the line still holds the
// number of records it announced, and covers at least the free space the
// second walk saw.
TEST(FreeMap, TheLineKeepsItsCountWhenTheVolumeChangesBetweenWalks) {
  struct Case {
    const char* what;
    std::vector<Blocks> walks;
    std::string records;
  };
  const Case cases[] = {
      {"more runs: the last record stretches over them",
       {{{1, 1}, {5, 1}}, {{1, 1}, {5, 1}, {8, 2}, {20, 1}}},
       digits(2) + record(102, 2) + record(110, 32)},
      {"fewer runs: empty records after the last",
       {{{1, 1}, {5, 1}, {8, 1}}, {{5, 1}}},
       digits(3) + record(110, 2) + record(112, 0) + record(112, 0)},
      {"no runs at first: none written", {{}, {{1, 1}}}, digits(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int walked = 0;
    EXPECT_EQ(written(mapOf(c.walks, &walked)), kHead + c.records + "\n");
  }
}

TEST(FreeMap, AReadErrorInTheSecondWalkEndsTheLineFirst) {
  int walked = 0;
  FreeMap map = mapOf({{{1, 1}, {5, 1}}, {{1, 1}, {5, 0}}}, &walked);
  bool failed = false;
  EXPECT_EQ(written(map, &failed), kHead + digits(2) + "\n");
  EXPECT_TRUE(failed);
}
