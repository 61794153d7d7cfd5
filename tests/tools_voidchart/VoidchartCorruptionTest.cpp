#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/ToolProcess.h"
#include "tests/tools_voidchart/HfsPlusImage.h"
#include "tests/tools_voidchart/VoidchartOutput.h"

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::ToolPath;

namespace {

// Writes data[from..] into the file at the same offsets, leaving holes where
// the image is all zeros (the images are large and mostly empty).
void writeSparse(const std::string& path, const std::string& data, size_t from = 0) {
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    const size_t block = 64 * 1024;
    for (size_t at = from; at < data.size(); at += block) {
      size_t n = std::min(block, data.size() - at);
      if (std::all_of(data.begin() + at, data.begin() + at + n, [](char c) { return c == '\0'; })) continue;
      out.seekp(static_cast<std::streamoff>(at));
      out.write(data.data() + at, static_cast<std::streamsize>(n));
    }
  }
  fs::resize_file(path, data.size());
}

}  // namespace

// Damaged volumes come in every shape: whatever the bytes of the metadata, the
// tool ends normally with either a whole map or a single fatal line.
TEST(VoidchartCorruption, AnyDamageGivesAMapOrOneFatalLine) {
  auto dir = fs::temp_directory_path() / ("lq-voidcorrupt-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::pair<std::string, size_t>> bases;  // image, bytes of metadata worth damaging

  hfstest::Layout hfs;
  hfs.blockSize = 512;
  hfs.totalBlocks = 40000;
  for (uint32_t i = 0; i < 8; ++i) hfs.bitmapExtents.push_back({10 + 2 * i, 1});
  hfs.bitmapExtents.push_back({30, 2});
  hfs.extentsFile = {40, 2};
  hfs.allocated = {{0, 50}, {39990, 10}};
  bases.push_back({hfstest::Build(hfs), 42 * 512});

  if (std::system("command -v mkfs.fat >/dev/null 2>&1") == 0) {
    for (auto [bits, kb] : {std::pair{12, 1440}, std::pair{16, 16384}, std::pair{32, 70000}}) {
      std::string path = (dir / "fat.img").string();
      fs::remove(path);
      std::string cmd =
          "mkfs.fat -C -F " + std::to_string(bits) + " -s 2 " + path + " " + std::to_string(kb) + " >/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0) continue;
      std::ifstream in(path, std::ios::binary);
      bases.push_back({std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), 64 * 1024});
    }
  }

  std::mt19937 rng(20261217);
  const std::string path = (dir / "damaged.img").string();
  for (size_t b = 0; b < bases.size(); ++b) {
    const std::string& base = bases[b].first;
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    writeSparse(path, base);
    for (int round = 0; round < 40; ++round) {
      // Damage a few metadata bytes in place (the images are large), and now
      // and then cut the image short.
      std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
      std::vector<size_t> hit;
      for (int h = 1 + static_cast<int>(rng() % 8); h > 0; --h) {
        hit.push_back(rng() % bases[b].second);
        file.seekp(static_cast<std::streamoff>(hit.back()));
        file.put(static_cast<char>(rng()));
      }
      file.close();
      uint64_t size = base.size();
      if (round % 10 == 9) {
        size = rng() % base.size();
        fs::resize_file(path, size);
      }
      auto result = RunTool(ToolPath("Voidchart"), {path});
      SCOPED_TRACE("base " + std::to_string(b) + ", round " + std::to_string(round));
      ASSERT_TRUE(WIFEXITED(result.status)) << "the tool crashed";
      ParsedMap map = ParseMap(result.lines);
      if (map.haveMap) {
        EXPECT_EQ(WEXITSTATUS(result.status), 0);
        EXPECT_EQ(result.lines.size(), 4u);
        if (!map.runs.empty()) {
          EXPECT_LE((map.runs.back().start + map.runs.back().length) * 512, size) << "free space inside the device";
        }
      } else {
        EXPECT_NE(WEXITSTATUS(result.status), 0);
        ASSERT_EQ(result.lines.size(), 1u);
        EXPECT_EQ(result.lines[0].rfind("FATALDISKERROR:", 0), 0u) << result.lines[0];
      }
      // Undo: the next round damages the intact image again.
      if (size != base.size()) writeSparse(path, base, size / (64 * 1024) * (64 * 1024));
      std::fstream restore(path, std::ios::binary | std::ios::in | std::ios::out);
      for (size_t at : hit) {
        restore.seekp(static_cast<std::streamoff>(at));
        restore.put(base[at]);
      }
    }
  }
  fs::remove_all(dir);
}
