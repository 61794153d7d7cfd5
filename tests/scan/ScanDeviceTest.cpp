/*
 * Builds a device record by hand, passes it with made-up system answers to DescribeScanDevice, and
 * compares the resulting fields with expected text. No real disk is asked, so a row can pair any
 * record with any answers. The table covers how mount state, file system and icon combine; a
 * separate test covers a size that is missing or not wholly numeric.
 */
#include "scan/ScanDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rows fill this by position, so a field added or moved here shifts every row below. Nearly all
// fields are text, and a swap of two of them would still compile.
struct Case {
  const char* what;
  // The record.
  const char* size;
  // Kept as the result unless the device is both mounted and HFS; then the rows expect 4096 in
  // place of 512.
  const char* blockSize;
  const char* mounted;
  // Gives the "CD" kind for the CD, CD-R and CD-RW icons, but only while unmounted: the mounted CD
  // row expects "disk". DVD icons read as a plain disk.
  const char* icon;
  const char* driveTitle;
  // The system's answers.
  const char* volumeFormat;
  // Affects the block size, not the free-space scan: the FAT row has false here and still expects
  // that scan to be offered.
  bool hasHFS;
  bool hasVolume;
  const char* volumeName;
  // What the window takes.
  const char* wantBlockSize;
  // Unmounted media carry a trailing blank, "disk " or "CD ", and mounted ones do not.
  const char* wantMedia;
  // True in the applehfs and msdos rows, mounted or not; false for ntfs and for an empty format.
  bool wantFreeSpace;
  // Built from the drive title even when a volume name is known. An empty drive title drops out
  // together with its separator, leaving "Salvage - /dev/disk9s1".
  const char* wantConstructedTitle;
  // The same as the constructed title until there is a volume, whose name then takes the drive
  // title's place.
  const char* wantTitle;
};

// The title ends in the device, so two windows never share one.
TEST(ScanDevice, TheWindowTakesBlockSizeMediaAreasAndTitleFromTheRecordAndTheSystem) {
  const Case cases[] = {
      {"mounted HFS partition", "1048576", "512", "true", "Internal.icns", "Example Disk", "applehfs", true, true,
       "Photos", "4096", "disk", true, "Salvage - Example Disk - /dev/disk9s1", "Salvage - Photos - /dev/disk9s1"},
      {"the same unmounted", "1048576", "512", "false", "Internal.icns", "Example Disk", "applehfs", true, false, "",
       "512", "disk ", true, "Salvage - Example Disk - /dev/disk9s1", "Salvage - Example Disk - /dev/disk9s1"},
      {"mounted flag in capitals", "1048576", "512", "TRUE", "Internal.icns", "Example Disk", "applehfs", true, true,
       "Photos", "4096", "disk", true, "Salvage - Example Disk - /dev/disk9s1", "Salvage - Photos - /dev/disk9s1"},
      {"mounted, no HFS", "1048576", "512", "true", "Internal.icns", "Example Disk", "msdos", false, true, "STICK",
       "512", "disk", true, "Salvage - Example Disk - /dev/disk9s1", "Salvage - STICK - /dev/disk9s1"},
      {"unmounted FAT", "8388608", "512", "false", "Removable.icns", "USB Stick", "msdos", false, false, "", "512",
       "disk ", true, "Salvage - USB Stick - /dev/disk9s1", "Salvage - USB Stick - /dev/disk9s1"},
      {"NTFS", "8388608", "512", "false", "Removable.icns", "USB Stick", "ntfs", false, false, "", "512", "disk ",
       false, "Salvage - USB Stick - /dev/disk9s1", "Salvage - USB Stick - /dev/disk9s1"},
      {"whole disk with partitions", "8388608", "512", "false", "Removable.icns", "USB Stick", "", false, false, "",
       "512", "disk ", false, "Salvage - USB Stick - /dev/disk9s1", "Salvage - USB Stick - /dev/disk9s1"},
      {"CD", "700000000", "2048", "false", "CD.icns", "Optical", "", false, false, "", "2048", "CD ", false,
       "Salvage - Optical - /dev/disk9s1", "Salvage - Optical - /dev/disk9s1"},
      {"CD-R", "700000000", "2048", "false", "CD-R.icns", "", "", false, false, "", "2048", "CD ", false,
       "Salvage - /dev/disk9s1", "Salvage - /dev/disk9s1"},
      {"CD-RW", "700000000", "2048", "false", "CD-RW.icns", "", "", false, false, "", "2048", "CD ", false,
       "Salvage - /dev/disk9s1", "Salvage - /dev/disk9s1"},
      {"mounted CD", "700000000", "2048", "true", "CD.icns", "Optical", "", false, true, "Holiday", "2048", "disk",
       false, "Salvage - Optical - /dev/disk9s1", "Salvage - Holiday - /dev/disk9s1"},
      {"DVD", "4700000000", "2048", "false", "DVD.icns", "", "", false, false, "", "2048", "disk ", false,
       "Salvage - /dev/disk9s1", "Salvage - /dev/disk9s1"},
      {"DVD+RW", "4700000000", "2048", "false", "DVD+RW.icns", "", "", false, false, "", "2048", "disk ", false,
       "Salvage - /dev/disk9s1", "Salvage - /dev/disk9s1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gTypeValueClass record("disk9s1");
    record.SetProperty("Size", c.size);
    record.SetProperty("Preferred Block Size", c.blockSize);
    record.SetProperty("Mounted", c.mounted);
    record.SetProperty("IOMediaIcon", c.icon);
    record.SetProperty("Drive Title", c.driveTitle);
    const ScanDeviceAnswers answers{c.volumeFormat, c.hasHFS, c.hasVolume, c.volumeName};
    const ScanDevice device = DescribeScanDevice("disk9s1", record, answers);
    EXPECT_EQ(device.name, "disk9s1");
    // Turning the number back into text shows that no digit was lost; the DVD size, 4700000000,
    // does not fit in 32 bits.
    EXPECT_EQ(std::to_string(device.size), c.size);
    EXPECT_EQ(device.sizeText.toStdString(), c.size);
    EXPECT_EQ(device.blockSize.toStdString(), c.wantBlockSize);
    EXPECT_EQ(device.mediaKind.toStdString(), c.wantMedia);  // byte for byte: the blank counts
    EXPECT_EQ(device.freeSpaceScan, c.wantFreeSpace);
    EXPECT_EQ(device.constructedTitle.toStdString(), c.wantConstructedTitle);
    EXPECT_EQ(device.title.toStdString(), c.wantTitle);
  }
}

TEST(ScanDevice, ASizeThatIsNoNumberReadsAsNothing) {
  gTypeValueClass record("disk9");
  // The record has no "Size" property at all here, and the empty answers stand for a system that
  // knows nothing of the device.
  EXPECT_EQ(DescribeScanDevice("disk9", record, {}).size, 0u);
  record.SetProperty("Size", "12abc");
  // The leading digits count and reading stops at the first letter, so "12abc" gives 12 rather
  // than 0.
  EXPECT_EQ(DescribeScanDevice("disk9", record, {}).size, 12u);
}

}  // namespace
