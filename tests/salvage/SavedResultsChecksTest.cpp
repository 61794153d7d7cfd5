// What an import checks before results join a window, and the name a save
// suggests.
#include <gtest/gtest.h>

#include "salvage/SavedResultsChecks.h"

namespace {

using namespace SavedResults;

// The end is exclusive: 4095 + 1 = 4096 still fits a device of 4096 bytes, and an empty file may
// start at 4096 but not at 4097.
TEST(SavedResultsChecks, AFileLiesOnTheDeviceOnlyWhenItEndsBeforeTheDeviceDoes) {
  struct Case {
    // With start 1 and length UINT64_MAX the plain sum is 0, which a check of start + length
    // against size would accept.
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
  const SavedDevice here{1 << 20, "SN1", "Disk"};
  EXPECT_FALSE(FromAnotherDevice(here, here, 0));
  // This case and the next three each change a single field of the record, so dropping any one
  // field from the comparison fails a case.
  EXPECT_TRUE(FromAnotherDevice(SavedDevice{2 << 20, "SN1", "Disk"}, here, 0));
  EXPECT_TRUE(FromAnotherDevice(SavedDevice{1 << 20, "SN2", "Disk"}, here, 0));
  // Differs from the device here in letter case alone, so the comparison must be case-sensitive.
  EXPECT_TRUE(FromAnotherDevice(SavedDevice{1 << 20, "sn1", "Disk"}, here, 0));
  EXPECT_TRUE(FromAnotherDevice(SavedDevice{1 << 20, "SN1", "Disk 2"}, here, 0));
  // Without a device record the last argument decides: 0 lets the results pass, 1 marks them as
  // another device's.
  EXPECT_FALSE(FromAnotherDevice(std::nullopt, here, 0));
  EXPECT_TRUE(FromAnotherDevice(std::nullopt, here, 1));
}

TEST(SavedResultsChecks, TheSuggestedNameIsTheVolumeOrTitleAndTheDateWithoutColonsOrSlashes) {
  // Month, day, minute and second have one digit each, so the expected 03-09 and 05-07 also prove
  // the zero padding.
  const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 7));
  struct Case {
    const char* volume;
    const char* title;
    // The blank at the end shows that the whole volume or title was used before the date.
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
