// What an import checks before results join a window, and the name a save
// suggests.
#include <gtest/gtest.h>

#include <QLocale>

#include "results/SavedResultsChecks.h"

namespace {

using namespace SavedResults;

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

// The volume's name (or the drive's title, or the application's name), the
// user's long date and long time from the user's locale, ".dat"; every ":"
// and "/" made "-".
TEST(SavedResultsChecks, TheSuggestedNameIsTheVolumeOrTitleAndTheLongDateAndTimeWithoutColonsOrSlashes) {
  const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 7));
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  const struct {
    QLocale locale;
    const char* volume;
    const char* title;
    const char* name;
  } cases[] = {
      {english, "Backup", "WD Disk", "Backup Saturday, March 9, 2024 2-05-07 PM.dat"},
      {english, "", "WD/Disk", "WD-Disk Saturday, March 9, 2024 2-05-07 PM.dat"},
      {english, "", "", "Lanternquay Saturday, March 9, 2024 2-05-07 PM.dat"},
      {german, "Backup", "", "Backup Samstag, 9. M\xC3\xA4rz 2024 14-05-07.dat"},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(SuggestedFileName(c.volume, c.title, when).toStdString(), c.name);
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
