#include <gtest/gtest.h>

#include "tests/support/ToolProcess.h"
#include "tests/support/failing_disk/FailingDisk.h"
#include "tests/tools_voidchart/CheckeredFat.h"
#include "tests/tools_voidchart/VoidchartOutput.h"

using tooltest::RunTool;
using tooltest::TempDir;
using tooltest::ToolPath;

// A bad sector in the first FAT: the second copy serves, and the map is the
// one of the sound volume. Bad in every copy: the fatal line names the bad
// sector's own byte, not the start of the read.
TEST(VoidchartFailingDisk, AnUnreadableFatIsReadFromItsCopyAndABadSectorIsNamed) {
  if (std::system("command -v mkfs.fat >/dev/null 2>&1") != 0) GTEST_SKIP() << "dosfstools not installed";
  TempDir dir;
  auto fat = tooltest::MakeCheckeredFat32(dir / "fat.img", 64 << 20, 1);
  ASSERT_TRUE(fat);
  const ParsedMap sound = ParseMap(RunTool(ToolPath("Voidchart"), {fat->path}).lines);
  ASSERT_TRUE(sound.haveMap) << sound.fatal;

  const uint64_t badInFirst = fat->fatOffset / 512 + 40;  // 40 sectors into the first FAT
  const uint64_t badInSecond = badInFirst + fat->fatBytes / 512;
  {
    testsupport::FailingDisk disk(fat->path, {"--bad=" + std::to_string(badInFirst)});
    if (!disk.mounted()) GTEST_SKIP() << disk.error();
    const ParsedMap map = ParseMap(RunTool(ToolPath("Voidchart"), {disk.path()}).lines);
    ASSERT_TRUE(map.haveMap) << map.fatal;
    EXPECT_EQ(map.runs, sound.runs);
    EXPECT_EQ(map.totalBlocks, sound.totalBlocks);
  }
  {
    testsupport::FailingDisk disk(fat->path,
                                  {"--bad=" + std::to_string(badInFirst) + "," + std::to_string(badInSecond)});
    ASSERT_TRUE(disk.mounted()) << disk.error();
    auto run = RunTool(ToolPath("Voidchart"), {disk.path()});
    EXPECT_NE(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u) << ::testing::PrintToString(run.lines);
    EXPECT_EQ(run.lines[0], "FATALDISKERROR:no copy of the FAT can be read: unreadable sector on " + disk.path() +
                                " at byte " + std::to_string(badInFirst * 512));
  }
}
