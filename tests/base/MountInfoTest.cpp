/*
 * Feeds single mountinfo lines to the parser and checks the fields, the refusals and the octal
 * unescaping of paths.
 */
#include "base/MountInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(MountInfo, ALineGivesItsFieldsWithPathsUnescaped) {
  const auto mount = base::ParseMountInfoLine(
      "36 25 8:1 /sub\\040dir /media/my\\040stick rw,relatime shared:1 master:2 - vfat /dev/sdb\\0401 "
      "rw,uid=1000\n");
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->id, 36);
  EXPECT_EQ(mount->device, "8:1");
  EXPECT_EQ(mount->root, "/sub dir");
  EXPECT_EQ(mount->mountPoint, "/media/my stick");
  EXPECT_EQ(mount->type, "vfat");
  // The escape ends after three digits: \0401 is \040, a space, followed by a plain 1.
  EXPECT_EQ(mount->source, "/dev/sdb 1");
  EXPECT_EQ(mount->superOptions, "rw,uid=1000");
}

// In turn: an empty line, no source after the type, no lone dash, an id that is not a number, and
// no mount point before the dash.
TEST(MountInfo, LinesWithoutTheirFieldsAreRefused) {
  for (const char* line : {"", "36 25 8:1 / /mnt rw - ext4", "36 25 8:1 / /mnt rw ext4 /dev/sda1 rw",
                           "x 25 8:1 / /mnt rw - ext4 /dev/sda1 rw", "36 25 8:1 / - ext4 /dev/sda1 rw"})
    EXPECT_FALSE(base::ParseMountInfoLine(line)) << line;
  // The super options may be missing.
  EXPECT_TRUE(base::ParseMountInfoLine("36 25 8:1 / /mnt rw - ext4 /dev/sda1"));
}

TEST(MountInfo, OnlyThreeOctalDigitsAreAnEscape) {
  EXPECT_EQ(base::UnescapeMountField("a\\134b\\011c"), "a\\b\tc");
  EXPECT_EQ(base::UnescapeMountField("a\\09b\\04"), "a\\09b\\04");
}

}  // namespace
