// What an import checks before results join a window, and the name a save
// suggests.
#include <gtest/gtest.h>

#include "results/SavedResultsChecks.h"

namespace {

using namespace SavedResults;

TEST(SavedResultsChecks, AFileLiesOnTheDeviceOnlyWhenItEndsBeforeTheDeviceDoes) {
  struct Case {
    uint64_t start, length, size;
    bool on;
  } cases[] = {
      {0, 4096, 4096, true},    {4095, 1, 4096, true},  {4096, 0, 4096, true},
      {4095, 2, 4096, false},   {4097, 0, 4096, false}, {1, UINT64_MAX, 4096, false},  // start + length wraps round
      {UINT64_MAX, 1, 0, true},  // a device of unknown size bounds nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(LiesOnDevice(c.start, c.length, c.size), c.on) << c.start << "+" << c.length << " on " << c.size;
}

TEST(SavedResultsChecks, ResultsOfAnotherDeviceAreToldByTheirDeviceRecordOrElseByTheirExtent) {
  const SavedDevice disk{1 << 20, "SN1", "Disk", ""};
  const SavedDevice image{1 << 20, "", "Disk Image", "/images/a.img"};
  const SavedDevice untold{1 << 20, "", "Virtual Disk", ""};
  struct Case {
    SavedDevice saved, here;
    bool another;
  } cases[] = {
      {disk, disk, false},
      {{2 << 20, "SN1", "Disk", ""}, disk, true},
      {{1 << 20, "SN2", "Disk", ""}, disk, true},
      {{1 << 20, "sn1", "Disk", ""}, disk, true},
      {{1 << 20, "", "Disk", ""}, disk, true},  // a serial only one side knows cannot tell
      // The title is a model name, missing while the device list is read.
      {{1 << 20, "SN1", "Disk 2", ""}, disk, false},
      {{1 << 20, "SN1", "", ""}, disk, false},
      // A loop device by the file behind it, whatever it is called now.
      {image, image, false},
      {{1 << 20, "", "", "/images/a.img"}, image, false},
      {{1 << 20, "", "Disk Image", "/images/b.img"}, image, true},
      {{1 << 20, "", "Disk Image", ""}, image, true},
      // Nothing but size and title: the title counts where both know it.
      {untold, untold, false},
      {{1 << 20, "", "Other Disk", ""}, untold, true},
      {{1 << 20, "", "", ""}, untold, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FromAnotherDevice(c.saved, c.here, 0), c.another)
        << c.saved.size << " \"" << c.saved.serial << "\" \"" << c.saved.title << "\" \"" << c.saved.backing << "\"";
  EXPECT_FALSE(FromAnotherDevice(std::nullopt, disk, 0));
  EXPECT_TRUE(FromAnotherDevice(std::nullopt, disk, 1));
}

TEST(SavedResultsChecks, TheSuggestedNameIsTheVolumeOrTitleAndTheDateWithoutColonsOrSlashes) {
  const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 7));
  struct Case {
    const char* volume;
    const char* title;
    const char* first;
  } cases[] = {{"Backup", "WD Disk", "Backup "}, {"", "WD/Disk", "WD-Disk "}, {"", "", "Lanternquay "}};
  for (const Case& c : cases) {
    const std::string name = SuggestedFileName(c.volume, c.title, when).toStdString();
    EXPECT_TRUE(name.starts_with(c.first)) << name;
    EXPECT_TRUE(name.ends_with(".dat")) << name;
    EXPECT_EQ(name.find(':'), std::string::npos) << name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_TRUE(name.ends_with(" 2024-03-09 14-05-07.dat")) << "sortable by date: " << name;
  }
}

}  // namespace
