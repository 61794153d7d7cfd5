/*
 * Checks that a scanner fed the free runs of a FAT16 volume reports its deleted pictures and not
 * the remaining ones. Eight generated pictures are copied in and half are deleted again; the
 * expected offsets come from searching the raw image, independently of Voidchart. The map is taken
 * once and drives two scanner sessions, in which each prompt is answered with the next run until
 * none is left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "base/ByteOrder.h"
#include "tests/support/ToolProcess.h"
#include "tests/tools_voidchart/VoidchartOutput.h"

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::Session;
using tooltest::ToolPath;

namespace {

// A 24-bit BMP of random pixels: its header gives its exact length.
std::string bmp(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  // BMP rows are padded to a multiple of four bytes: 57 pixels need 171 bytes and take 172. The 54
  // bytes added to the pixels are the 14-byte file header and the 40-byte info header.
  const uint32_t row = (width * 3 + 3) / 4 * 4, pixels = row * height, size = 54 + pixels;
  std::string b = "BM";
  auto put = [&b](uint64_t v, int bytes) { base::AppendLe(b, v, bytes); };
  put(size, 4), put(0, 4), put(54, 4);
  put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(24, 2), put(0, 4), put(pixels, 4), put(2835, 4),
      put(2835, 4);
  put(0, 4), put(0, 4);
  for (uint32_t i = 0; i < pixels; ++i) b.push_back(static_cast<char>(rng()));
  return b;
}

}  // namespace

// The free-space scan as the scan window runs it: the map from Voidchart, then
// one scanner argument line per free segment. The deleted pictures are found
// at their places; the ones still on the volume are not.
TEST(FreeSpaceScan, FindsTheDeletedFilesThroughTheSegments) {
  if (!fs::exists(ToolPath("Delvescan")) || !fs::exists(ToolPath("Delvelist")))
    GTEST_SKIP() << "the scanner is not built";
  if (std::system("command -v mkfs.fat mcopy mdel >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "dosfstools/mtools not installed";
  auto dir = fs::temp_directory_path() / ("lq-freescan-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string image = (dir / "volume.img").string();
  ASSERT_EQ(std::system(("mkfs.fat -C -F 16 -s 4 " + image + " 16384 >/dev/null").c_str()), 0);
  std::vector<std::string> pictures;
  for (int i = 0; i < 8; ++i) {
    pictures.push_back(bmp(40 + 17 * i, 30 + 11 * i, 50u + i));
    std::string path = (dir / ("pic" + std::to_string(i) + ".bmp")).string();
    std::ofstream(path, std::ios::binary) << pictures.back();
    ASSERT_EQ(std::system(("mcopy -i " + image + " " + path + " ::/").c_str()), 0);
  }
  // Deleting starts only after the last copy; otherwise a later picture could take the freed
  // clusters and overwrite one that the scanner has to find.
  for (int i = 0; i < 8; i += 2)
    ASSERT_EQ(std::system(("mdel -i " + image + " ::/pic" + std::to_string(i) + ".bmp").c_str()), 0);

  std::ifstream in(image, std::ios::binary);
  const std::string volume((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::pair<uint64_t, uint64_t>> deleted, kept;
  // The search needs each picture in one unbroken stretch, which copying in turn onto an empty
  // volume gives. Deleting frees the clusters but leaves their bytes.
  for (int i = 0; i < 8; ++i) (i % 2 ? kept : deleted).insert({volume.find(pictures[i]), pictures[i].size()});

  ParsedMap map = ParseMap(RunTool(ToolPath("Voidchart"), {image}).lines);
  ASSERT_TRUE(map.haveMap);
  ASSERT_FALSE(map.runs.empty());

  for (std::string flags : {"00010", "000101"}) {
    SCOPED_TRACE(flags.size() == 6 ? "byte by byte" : "block by block");
    Session scanner(ToolPath("Delvescan"));
    size_t next = 0;
    std::set<std::pair<uint64_t, uint64_t>> found;
    bool finished = false;
    while (auto line = scanner.line()) {
      if (line->rfind("Delvemark,prompt:", 0) == 0) {
        if (next < map.runs.size()) {
          const auto& run = map.runs[next++];
          // Runs count 512-byte sectors while the scanner is given bytes: a run at sector 100 of
          // length 4 becomes offset 51200 and length 2048.
          scanner.sendLine("-v -o " + std::to_string(run.start * 512) + " -b 512 -l " +
                           std::to_string(run.length * 512) + " -x " + flags + " -e disk -t " +
                           std::to_string(volume.size()) + "  -a " + ToolPath("Delvelist") + "//");
        } else {
          scanner.sendLine("q");
        }
      } else if (line->rfind("Delvemark,SourceFile,prompt:", 0) == 0) {
        scanner.sendLine("-d " + image + "//");
      } else if (line->find(",filefound,") != std::string::npos) {
        std::vector<std::string> f;
        std::stringstream fields(*line);
        for (std::string part; std::getline(fields, part, ',');) f.push_back(part);
        // Fields 1 and 3 are taken as offset and length, the same pair that the expected sets
        // hold.
        found.insert({std::stoull(f[1]), std::stoull(f[3])});
      } else if (line->find(",Finished") != std::string::npos) {
        finished = true;
      }
    }
    EXPECT_TRUE(finished);
    // A scanner that stopped asking early would leave next below the number of runs.
    EXPECT_EQ(next, map.runs.size()) << "one argument line per segment";
    for (const auto& d : deleted)
      EXPECT_TRUE(found.count(d)) << "deleted picture at " << d.first << " length " << d.second;
    for (const auto& k : kept) EXPECT_FALSE(found.count(k)) << "picture still in use at " << k.first;
  }
  fs::remove_all(dir);
}
