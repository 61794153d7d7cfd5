// Device-list builds against a described machine: the stand-in tools answer
// from a fixture, the builder runs on its cooperative thread, and the test
// owns its events.
#include "Support.h"

#include "core/Pictures.h"
#include "devices/DriveTypeValueClass.h"

using namespace devtest;

namespace {

class BuildList : public FixtureTest {};

// Same pixels as the application picture (the records keep a lossless copy).
bool SamePicture(const std::string& device, const char* key, const PicturePtr& expected) {
  PicturePtr stored = gDriveFunctions::TextToPicture(String(Key(device, key)));
  return stored && expected &&
         stored->Image().convertToFormat(QImage::Format_RGB32) == expected->Image().convertToFormat(QImage::Format_RGB32);
}

TEST_F(BuildList, RegistryPassFillsEveryRecord) {
  Use(StandardMachine());
  RecordingBuilder builder;
  ASSERT_TRUE(builder.Build());

  EXPECT_EQ(DriveNames(), (std::vector<std::string>{"disk0", "disk0s1", "disk0s2", "disk1", "disk10", "disk10s1",
                                                    "disk1s1", "disk2", "disk3", "disk3s1"}));
  struct Expected {
    const char* name;
    const char* size;
    const char* blockSize;
    const char* content;
    const char* icon;
    const char* title;
    const char* serial;
  };
  const Expected table[] = {
      {"disk0", "500107862016", "512", "GUID_partition_scheme", "Internal.icns", "Example Disk 500", "EX500-0001"},
      {"disk0s1", "209715200", "512", kEfiType, "Internal.icns", "Example Disk 500", "EX500-0001"},
      {"disk1", "8000000000", "512", "FDisk_partition_scheme", "Removable.icns", "Flash Drive", "FD123"},
      {"disk1s1", "7999000000", "512", "DOS_FAT_32", "Removable.icns", "Flash Drive", "FD123"},
      {"disk2", "700000000", "2048", "CD_ROM_Mode_1", "CD-R.icns", "DVD Writer", ""},
      {"disk10", "2000398934016", "512", "GUID_partition_scheme", "External.icns", "Backup Drive", "BK-10"},
      {"disk3", "1048576", "512", "GUID_partition_scheme", "External.icns", "Disk Image", ""},
      {"disk3s1", "1000000", "512", kHfsType, "External.icns", "Disk Image", ""},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(Key(e.name, "BSD Name"), e.name);
    EXPECT_EQ(Key(e.name, "Size"), e.size);
    EXPECT_EQ(Key(e.name, "Preferred Block Size"), e.blockSize);
    EXPECT_EQ(Key(e.name, "Content"), e.content);
    EXPECT_EQ(Key(e.name, "IOMediaIcon"), e.icon) << "the bare file name of the icon";
    EXPECT_EQ(Key(e.name, "Drive Title"), e.title);
    EXPECT_EQ(Key(e.name, "Serial"), e.serial);
    EXPECT_EQ(Key(e.name, "IOBusyInterest"), "") << "never stored";
    EXPECT_EQ(Key(e.name, "Mounted"), "false") << "no volume of this machine is on a described device";
  }
  EXPECT_EQ(Key("disk0s2", "UUID"), "0B5E5D2C-7F0A-4C43-9E9B-3B1B8C0C0002");
  EXPECT_EQ(Key("disk2", "Optical"), "true");
  EXPECT_EQ(Key("disk0", "Optical"), "");

  // Pictures by icon: internal, removable, optical, any other external; a
  // disk image's whole disk gets the mounted-image picture, its partition
  // keeps its own.
  EXPECT_TRUE(SamePicture("disk0", "IconImage", InternalImage()));
  EXPECT_TRUE(SamePicture("disk0s1", "IconImageMask", InternalMask()));
  EXPECT_TRUE(SamePicture("disk1", "IconImage", RemovableImage()));
  EXPECT_TRUE(SamePicture("disk2", "IconImage", cdimage()));
  EXPECT_TRUE(SamePicture("disk10", "IconImage", ExternalImage()));
  EXPECT_TRUE(SamePicture("disk3", "IconImage", iconmountedimage()));
  EXPECT_TRUE(SamePicture("disk3s1", "IconImage", ExternalImage()));

  // Only internal whole disks are listed for checking.
  EXPECT_EQ(gDriveFunctions::gDrivesListToCheck, (std::vector<String>{"disk0"}));
  EXPECT_FALSE(gDriveFunctions::gDriveBuildDriveListInProgress);
  EXPECT_TRUE(builder.quitCodes.empty());
}

}  // namespace
