#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/ToolProcess.h"
#include "tests/tools_voidchart/HfsPlusImage.h"
#include "tests/tools_voidchart/VoidchartOutput.h"

namespace fs = std::filesystem;
using hfstest::Extent;
using hfstest::Layout;
using tooltest::RunTool;
using tooltest::ToolPath;

namespace {

std::string imagePath(const char* name) {
  return (fs::temp_directory_path() / ("lq-hfs-" + std::to_string(getpid()) + "-" + name)).string();
}

ParsedMap mapOf(const std::string& image, int* status = nullptr, std::vector<std::string>* lines = nullptr) {
  std::string path = imagePath("image");
  std::ofstream(path, std::ios::binary) << image;
  auto result = RunTool(ToolPath("Voidchart"), {path});
  fs::remove(path);
  if (status) *status = result.status;
  if (lines) *lines = result.lines;
  return ParseMap(result.lines);
}

// 1003 blocks of 4 KB; the bitmap's last byte has five padding bits past the end.
Layout plainVolume() {
  Layout s;
  s.totalBlocks = 1003;
  s.bitmapExtents = {{1, 1}};
  s.allocated = {{0, 2}, {10, 10}, {21, 1}, {500, 498}};
  return s;
}

const std::vector<ParsedMap::Run> kPlainRuns = {{2 * 8, 8 * 8}, {20 * 8, 1 * 8}, {22 * 8, 478 * 8}, {998 * 8, 5 * 8}};

}  // namespace

TEST(VoidchartHfs, MapsTheClearBitsOfTheAllocationFile) {
  struct Case {
    const char* what;
    Layout layout;
    uint64_t embedded;
    std::vector<ParsedMap::Run> runs;
  };
  Layout hfsx = plainVolume();
  hfsx.signature = 0x4858;
  hfsx.version = 5;

  Layout wrapped = plainVolume();
  wrapped.wrapperOffset = 64 * 1024;
  std::vector<ParsedMap::Run> shifted;
  for (auto r : kPlainRuns) shifted.push_back({r.start + 128, r.length});

  // 512-byte blocks; bitmap of 2500 bytes in two extents; a free run that
  // starts and ends inside bitmap bytes.
  Layout small;
  small.blockSize = 512;
  small.totalBlocks = 20000;
  small.bitmapExtents = {{5, 2}, {100, 3}};
  small.allocated = {{0, 7}, {8, 1}, {100, 3}, {9000, 10999}};

  // A bitmap in ten extents: eight in the volume header, two more in the
  // extents overflow file.
  Layout fragmented;
  fragmented.blockSize = 512;
  fragmented.totalBlocks = 40000;
  for (uint32_t i = 0; i < 8; ++i) fragmented.bitmapExtents.push_back({10 + 2 * i, 1});
  fragmented.bitmapExtents.push_back({30, 1});
  fragmented.bitmapExtents.push_back({31, 1});
  fragmented.extentsFile = {40, 2};
  fragmented.allocated = {{0, 50}, {39990, 10}};

  // Everything in use: an empty map.
  Layout full = plainVolume();
  full.allocated = {{0, 1003}};

  // The device is larger than the volume: the tail is not the volume's free space.
  Layout roomy = plainVolume();
  roomy.imageSize = 2000 * 4096;

  const Case cases[] = {
      {"HFS+", plainVolume(), 0, kPlainRuns},
      {"HFSX", hfsx, 0, kPlainRuns},
      {"HFS+ in an HFS wrapper", wrapped, 128, shifted},
      {"512-byte blocks, two extents", small, 0, {{7, 1}, {9, 91}, {103, 8897}, {19999, 1}}},
      {"allocation file continued in the overflow file", fragmented, 0, {{50, 39940}}},
      {"full volume", full, 0, {}},
      {"device larger than the volume", roomy, 0, kPlainRuns},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int status = -1;
    ParsedMap map = mapOf(hfstest::Build(c.layout), &status);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(map.haveMap) << map.fatal;
    EXPECT_EQ(map.embedded, c.embedded);
    EXPECT_EQ(map.blockSize, c.layout.blockSize);
    EXPECT_EQ(map.totalBlocks, c.layout.totalBlocks);
    EXPECT_EQ(map.runs, c.runs);
  }
}

TEST(VoidchartHfs, DamagedVolumesGiveOneFatalLine) {
  struct Case {
    const char* what;
    Layout layout;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto change) {
    Layout s = plainVolume();
    change(s);
    cases.push_back({what, s});
  };
  add("block size not a power of two", [](Layout& s) { s.blockSize = 1000; });
  add("HFS+ signature with the HFSX version", [](Layout& s) { s.version = 5; });
  add("volume larger than the device", [](Layout& s) { s.imageSize = 500 * 4096; });
  add("allocation file smaller than the bitmap", [](Layout& s) { s.allocationLogicalSize = 100; });
  add("allocation extent outside the volume", [](Layout& s) { s.bitmapExtents = {{5000, 1}}; });
  add("allocation file without blocks", [](Layout& s) {
    s.bitmapExtents = {};
    s.allocationLogicalSize = 4096;
  });
  add("wrapper that points at nothing", [](Layout& s) {
    s.wrapperOffset = 64 * 1024;
    s.signature = 0;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 0;
    std::vector<std::string> lines;
    mapOf(hfstest::Build(c.layout), &status, &lines);
    EXPECT_NE(status, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("FATALDISKERROR:", 0), 0u) << lines[0];
  }
}

// The extents overflow leaf chain is walked only over the nodes the tree's
// extents hold, whatever size the header claims, and stops at a node it has
// seen: a leaf that links to itself, or past the tree, is damage, not a walk
// without end.
TEST(VoidchartHfs, ALeafChainThatLoopsOrLeavesTheTreeIsNamedAsDamage) {
  Layout fragmented;
  fragmented.blockSize = 512;
  fragmented.totalBlocks = 40000;
  for (uint32_t i = 0; i < 8; ++i) fragmented.bitmapExtents.push_back({10 + 2 * i, 1});
  fragmented.bitmapExtents.push_back({30, 1});
  fragmented.bitmapExtents.push_back({31, 1});
  fragmented.extentsFile = {40, 2};
  fragmented.allocated = {{0, 50}, {39990, 10}};
  const size_t leaf = 40 * 512 + 512;
  struct Case {
    const char* what;
    uint32_t link;
    const char* says;
  };
  for (const Case& c : {Case{"a leaf linked to itself", 1, "comes back to node 1"},
                        Case{"a leaf linked past the tree", 7, "points to node 7, past the tree's 2 nodes"}}) {
    SCOPED_TRACE(c.what);
    std::string image = hfstest::Build(fragmented);
    hfstest::putBe32(image, leaf, c.link);
    hfstest::putBe64(image, 1024 + 192, 0xFFFFFFFFFFFFFE00ull);  // a tree size no extent holds
    int status = 0;
    std::vector<std::string> lines;
    mapOf(image, &status, &lines);
    EXPECT_NE(status, 0);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("FATALDISKERROR:damaged HFS+ volume: the extents overflow leaf chain ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  }
}
