#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/ToolProcess.h"
#include "tests/tools_voidchart/CheckeredFat.h"

using tooltest::TempDir;
using tooltest::ToolPath;

namespace {

// Reads the Blankspace line piece by piece, as the file holds it.
class MapFile {
 public:
  explicit MapFile(const std::string& path) : in_(path, std::ios::binary) {}
  std::string line() {
    std::string l;
    std::getline(in_, l);
    return l;
  }
  std::string take(size_t n) {
    std::string s(n, '\0');
    in_.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(in_.gcount()));
    return s;
  }

 private:
  std::ifstream in_;
};

std::string digits20(uint64_t v) {
  std::string s = std::to_string(v);
  return std::string(20 - s.size(), '0') + s;
}

}  // namespace

// A volume with a million free runs: the tool's memory does not grow with
// them (it held about 95 bytes a run, over 100 MiB here), and the map line is
// the one the scan window reads, every run in place.
TEST(VoidchartMemory, AMillionFreeRunsInFlatMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory hides the tool's";
#endif
  TempDir dir;
  auto fat = tooltest::MakeCheckeredFat32(dir / "checkered.img", 1ull << 30, 1);
  if (!fat) GTEST_SKIP() << "mkfs.fat is not installed or the image cannot be written";
  ASSERT_GT(fat->freeRuns, 1000000u);

  auto run = tooltest::RunIntoFile(ToolPath("Voidchart"), {fat->path}, dir / "map.txt");
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
  EXPECT_LT(run.peakKiB, 24 * 1024) << "peak resident memory in KiB";

  MapFile map(dir / "map.txt");
  EXPECT_EQ(map.line(), "VDB,embedded_start,0");
  EXPECT_EQ(map.line(), "VDB,blockSize,512");
  EXPECT_EQ(map.line(), "VDB,totalBlocks," + std::to_string(fat->clusters));
  ASSERT_EQ(map.take(34), "VDB,Blankspace" + digits20(fat->freeRuns));
  for (uint64_t n = 0; n < fat->freeRuns; ++n) {
    std::string record = map.take(40);
    if (record != digits20(fat->runStart(n)) + digits20(1)) {
      ADD_FAILURE() << "run " << n << ": " << record;
      break;
    }
  }
  EXPECT_EQ(map.take(2), "\n") << "the line ends after the last run";
}
