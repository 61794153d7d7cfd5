// Device-list builds against a described machine: the stand-in tools answer
// from a fixture, the builder runs on its cooperative thread, and the test
// owns its events.
#include "Support.h"

#include "core/LanguageStrings.h"
#include "core/Pictures.h"
#include "platform/Paths.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"
#include "devices/DriveTypeValueClass.h"

using namespace devtest;

namespace {

class BuildList : public FixtureTest {};

// Same pixels as the application picture (the records keep a lossless copy).
bool SamePicture(const std::string& device, const char* key, const PicturePtr& expected) {
  // The record holds its picture as text, so it is turned back into a picture before the pixels
  // are compared.
  PicturePtr stored = gDriveFunctions::TextToPicture(String(Key(device, key)));
  // A missing picture on either side counts as different. Both images are brought to RGB32 because
  // QImage's comparison also looks at the format, which may have changed on the way through the
  // text.
  return stored && expected &&
         stored->Image().convertToFormat(QImage::Format_RGB32) ==
             expected->Image().convertToFormat(QImage::Format_RGB32);
}

TEST_F(BuildList, RegistryPassFillsEveryRecord) {
  Use(StandardMachine());
  RecordingBuilder builder;
  ASSERT_TRUE(builder.Build());

  // The order is that of text, not of numbers: disk10 comes between disk1 and disk1s1, because "0"
  // sorts before "s".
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
  // Partitions show the title, serial and icon of their whole disk but have a size and content of
  // their own. With disk1 and disk10 both listed, a lookup that took disk1 for the start of disk10
  // would give the wrong title or serial.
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
  // A device that is not optical has an empty value here, not "false" as Mounted has.
  EXPECT_EQ(Key("disk0", "Optical"), "");

  // Pictures by icon: internal, removable, optical, any other external; a
  // disk image's whole disk gets the mounted-image picture, its partition
  // keeps its own.
  EXPECT_TRUE(SamePicture("disk0", "IconImage", InternalImage()));
  // Image and mask are stored under separate keys. This one is checked on a partition, which takes
  // the picture pair of its internal disk.
  EXPECT_TRUE(SamePicture("disk0s1", "IconImageMask", InternalMask()));
  EXPECT_TRUE(SamePicture("disk1", "IconImage", RemovableImage()));
  EXPECT_TRUE(SamePicture("disk2", "IconImage", cdimage()));
  EXPECT_TRUE(SamePicture("disk10", "IconImage", ExternalImage()));
  EXPECT_TRUE(SamePicture("disk3", "IconImage", iconmountedimage()));
  EXPECT_TRUE(SamePicture("disk3s1", "IconImage", ExternalImage()));

  // Only internal whole disks are listed for checking.
  EXPECT_EQ(gDriveFunctions::gDrivesListToCheck, (std::vector<String>{"disk0"}));
  // The flag has to be down again once the run is over, or the next build would do nothing.
  EXPECT_FALSE(gDriveFunctions::gDriveBuildDriveListInProgress);
  EXPECT_TRUE(builder.quitCodes.empty());
}

TEST_F(BuildList, FiltersKeepOnlyWhatTheOwnerAsksFor) {
  hosttools::FixtureWriter machine = StandardMachine();
  // Supplies what the standard machine lacks: partitions of type Apple_HFS and Apple_HFSX for the
  // HFS filter, and one of 999999 bytes, a single byte under the minimum size used below.
  machine.Add("disk4", {{"model", "Mac Drive"}, {"size", "4000000000"}, {"table", "mac"}})
      .Add("disk4s1", {{"size", "2000000000"}, {"type", "Apple_HFS"}})
      .Add("disk4s2", {{"size", "1000000000"}, {"type", "Apple_HFSX"}})
      .Add("disk4s3", {{"size", "999999"}, {"type", "Apple_Free"}});
  Use(machine);
  // One filter setting, applied to a fresh builder before it runs, and the names that must be
  // left, in list order.
  struct Case {
    const char* what;
    std::function<void(gDriveBuildDriveListClass&)> set;
    std::vector<std::string> names;
  };
  const std::vector<std::string> all = {"disk0", "disk0s1", "disk0s2", "disk1", "disk10",  "disk10s1", "disk1s1",
                                        "disk2", "disk3",   "disk3s1", "disk4", "disk4s1", "disk4s2",  "disk4s3"};
  // The HFS filter goes by the content names Apple_HFS and Apple_HFSX: disk3s1, whose content is
  // kHfsType, is not kept. For the minimum of 1000000, disk3s1 has exactly that size and stays,
  // while disk4s3 goes. The maximum of 1e10 removes disk0 with 500107862016 bytes but keeps its
  // small partition disk0s1.
  const Case cases[] = {
      {"no filter", [](auto&) {}, all},
      {"whole disks", [](auto& b) { b.devonly = true; }, {"disk0", "disk1", "disk10", "disk2", "disk3", "disk4"}},
      {"HFS partitions", [](auto& b) { b.volumeonly = true; }, {"disk4s1", "disk4s2"}},
      // Exactly the minimum stays; one byte less goes.
      {"minimum size",
       [](auto& b) { b.minsize = 1000000; },
       {"disk0", "disk0s1", "disk0s2", "disk1", "disk10", "disk10s1", "disk1s1", "disk2", "disk3", "disk3s1", "disk4",
        "disk4s1", "disk4s2"}},
      {"maximum size",
       [](auto& b) { b.maxsize = 1e10; },
       {"disk0s1", "disk1", "disk1s1", "disk2", "disk3", "disk3s1", "disk4", "disk4s1", "disk4s2", "disk4s3"}},
      {"no optical media",
       [](auto& b) { b.allowcd = false; },
       {"disk0", "disk0s1", "disk0s2", "disk1", "disk10", "disk10s1", "disk1s1", "disk3", "disk3s1", "disk4", "disk4s1",
        "disk4s2", "disk4s3"}},
      // A registry search whose lines name disk10 only (by its size); disk1
      // is not taken for it.
      {"media type", [](auto& b) { b.mediatype = "2000398934016"; }, {"disk10", "disk10s1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A build merges into the list it finds, so records from the previous case have to go first.
    gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
    // A new builder for every case, since the filters are members and would otherwise add up.
    RecordingBuilder builder;
    c.set(builder);
    ASSERT_TRUE(builder.Build());
    EXPECT_EQ(DriveNames(), c.names);
    EXPECT_TRUE(builder.quitCodes.empty());
  }
}

TEST_F(BuildList, RefreshMergesInPlaceAndKeepsUnwrittenKeys) {
  Use(StandardMachine());
  gTypeValueArray& drives = gDriveFunctions::Drives();
  // Two records are listed beforehand, in an order the build itself would not produce. "Note" is a
  // key the build does not write, and the size of "1" is an outdated value it has to replace.
  auto earlier = std::make_shared<gTypeValueClass>(String("disk2"));
  earlier->SetProperty("Note", "kept");
  earlier->SetProperty("Size", "1");
  drives.AddItem(earlier);
  drives.AddItem(std::make_shared<gTypeValueClass>(String("disk0")));

  // The two earlier records come first and the other eight follow in the order of the listing.
  const std::vector<std::string> expected = {"disk2",  "disk0",    "disk0s1", "disk0s2", "disk1",
                                             "disk10", "disk10s1", "disk1s1", "disk3",   "disk3s1"};
  // The first run appends eight records. The second finds all ten in place and must append none.
  for (int build = 1; build <= 2; ++build) {
    SCOPED_TRACE(build);
    RecordingBuilder builder;
    ASSERT_TRUE(builder.Build());
    EXPECT_EQ(DriveNames(), expected) << "earlier records keep their places, new ones are appended, none twice";
    // Compares pointers, so code that holds on to a record sees the new values.
    EXPECT_EQ(drives.GetItem("disk2").get(), earlier.get()) << "the listed record itself is refreshed";
    EXPECT_EQ(Key("disk2", "Note"), "kept");
    EXPECT_EQ(Key("disk2", "Size"), "700000000");
  }
}

TEST_F(BuildList, VanishedRefusedEncryptedAndSparseDevicesLeave) {
  hosttools::FixtureWriter machine = StandardMachine();
  // Each addition gives another reason to leave the list: a partition whose content is
  // CipherDiskFiltered, a drive with a block size of 0, and a disk whose model names a sparse disk
  // image, which takes its partition with it.
  machine.Add("disk0s3", {{"size", "4096000"}, {"type", "CipherDiskFiltered"}})
      .Add("disk5", {{"model", "Odd Drive"}, {"size", "1000000"}, {"blocksize", "0"}})
      .Add("disk11", {{"model", "Backup sparse disk image"}, {"size", "9000000"}, {"table", "gpt"}})
      .Add("disk11s1", {{"size", "8000000"}, {"type", kHfsType}});
  Use(machine);
  gTypeValueArray& drives = gDriveFunctions::Drives();
  // Two devices that have gone, side by side, before one that is still there.
  for (const char* name : {"disk7", "disk8", "disk1s1"})
    drives.AddItem(std::make_shared<gTypeValueClass>(String(name)));
  // Reports disk1s1 alone as mounted, so that the record following the two removed ones has a
  // state to show.
  gDriveFunctions::SetVolumeSource([this] {
    // Does not fail when the folder is already there, so the source may be asked more than once
    // during a build.
    std::filesystem::create_directories(temp_.path() + "NO NAME");
    return std::vector<gDriveFunctions::MountedVolume>{{"disk1s1", FolderItem(String(temp_.path() + "NO NAME"))}};
  });

  RecordingBuilder builder;
  ASSERT_TRUE(builder.Build());
  // Removing disk7 and disk8 moves disk1s1 from the third place to the first. A loop that stepped
  // on after a removal would pass over disk8 and leave it listed.
  EXPECT_EQ(DriveNames(), (std::vector<std::string>{"disk1s1", "disk0", "disk0s1", "disk0s2", "disk1", "disk10",
                                                    "disk10s1", "disk2", "disk3", "disk3s1"}));
  // The record after the removed ones is treated in full.
  EXPECT_EQ(Key("disk1s1", "Mounted"), "true");
  EXPECT_EQ(Key("disk1s1", "Drive Title"), "Flash Drive");
  EXPECT_EQ(Key("disk1s1", "Size"), "7999000000");
}

TEST_F(BuildList, TitlesAndDiskImagesByRegistryName) {
  hosttools::FixtureWriter fixture(temp_.path() + "fixture");
  // The models differ in the spelling of Apple and in what follows it, while disk4 is a disk image
  // by its own entry and has no model at all.
  fixture.Add("disk0", {{"model", "Example Disk 500"}, {"size", "5000000"}})
      .Add("disk1", {{"model", "APPLE SSD SM0256"}, {"serial", "S0256"}, {"size", "5000000"}})
      .Add("disk2", {{"model", "Apple iPod"}, {"serial", "POD1"}, {"size", "5000000"}})
      .Add("disk3", {{"model", "Apple Cinema Storage"}, {"serial", "CIN9"}, {"size", "5000000"}})
      .Add("disk4", {{"diskimage", "yes"}, {"size", "5000000"}});
  Use(fixture);
  RecordingBuilder builder;
  ASSERT_TRUE(builder.Build());
  // Of the two models spelled "Apple", the iPod keeps its name and the other becomes "Disk Image".
  // The test for it must therefore respect capitals and make an exception for the iPod.
  const std::pair<const char*, const char*> titles[] = {
      {"disk0", "Example Disk 500"},
      {"disk1", "APPLE SSD SM0256"},  // a drive whose model is in capitals is no disk
                                      // image
      {"disk2", "Apple iPod"},
      {"disk3", "Disk Image"},
      {"disk4", "Disk Image"},
  };
  for (const auto& [device, title] : titles) EXPECT_EQ(Key(device, "Drive Title"), title) << device;
  // The serial is looked up by the registry's title, before a disk image is renamed.
  EXPECT_EQ(Key("disk1", "Serial"), "S0256");
  EXPECT_EQ(Key("disk3", "Serial"), "CIN9");
  EXPECT_TRUE(SamePicture("disk3", "IconImage", iconmountedimage()));
  // The drive in capitals is treated as an ordinary internal disk in its picture too, not just in
  // its title.
  EXPECT_TRUE(SamePicture("disk1", "IconImage", InternalImage()));
}

TEST_F(BuildList, RecordTheRegistryNoLongerNamesGetsNoOtherDrivesSerial) {
  hosttools::FixtureWriter fixture(temp_.path() + "fixture");
  fixture.Add("disk0", {{"model", "Example Disk 500"}, {"serial", "EX500-0001"}, {"ata", "yes"}, {"size", "5000000"}});
  Use(fixture);
  // A stale record; with whole disks only, no vanished test removes it.
  gDriveFunctions::Drives().AddItem(std::make_shared<gTypeValueClass>(String("disk7")));
  RecordingBuilder builder;
  builder.devonly = true;
  ASSERT_TRUE(builder.Build());
  // The stale record is still listed, which the two checks after it depend on.
  EXPECT_EQ(DriveNames(), (std::vector<std::string>{"disk7", "disk0"}));
  // The registry has no title for disk7, so there is nothing to look a serial up by. The one it
  // could wrongly pick up is disk0's EX500-0001.
  EXPECT_EQ(Key("disk7", "Drive Title"), "");
  EXPECT_EQ(Key("disk7", "Serial"), "");
  // Shows that the lookup itself works, so the empty serial above is not merely a search that
  // finds nothing for anyone.
  EXPECT_EQ(Key("disk0", "Serial"), "EX500-0001");
}

TEST_F(BuildList, MountedVolumesGiveTheirNameUsageAndState) {
  Use(StandardMachine());
  std::filesystem::create_directories(temp_.path() + "NO NAME");
  std::filesystem::create_directories(temp_.path() + "Macintosh HD");
  // Read by the volume source through its reference capture, so changing it between two builds
  // acts as an unmount.
  bool mounted = true;
  gDriveFunctions::SetVolumeSource([&] {
    std::vector<gDriveFunctions::MountedVolume> volumes;
    if (mounted) {
      volumes.push_back({"disk0s2", FolderItem(String(temp_.path() + "Macintosh HD"))});
      volumes.push_back({"disk1s1", FolderItem(String(temp_.path() + "NO NAME"))});
    }
    return volumes;
  });

  RecordingBuilder builder;
  ASSERT_TRUE(builder.Build());
  EXPECT_EQ(Key("disk1s1", "Mounted"), "true");
  EXPECT_EQ(Key("disk1s1", "DisplayName"), "NO NAME");
  EXPECT_EQ(Key("disk1s1", "Writable"), "Yes");
  // The stand-in df holds these folders on the described root volume: 8 and
  // 24 blocks of 512 bytes, 25%.
  EXPECT_EQ(Key("disk1s1", "Used"), "4096");
  // 24 blocks of 512 bytes are 12288 free, and 8 blocks are 4096 used; 8 of the 32 together make
  // the 25%.
  EXPECT_EQ(Key("disk1s1", "Available"), "12288");
  EXPECT_EQ(Key("disk1s1", "Percentage"), "25%");
  EXPECT_FALSE(SamePicture("disk1s1", "IconImage", RemovableImage())) << "the volume's own icon";
  EXPECT_NE(gDriveFunctions::TextToPicture(String(Key("disk1s1", "IconImageMask"))), nullptr);
  // The mounted state belongs to the partition that holds the volume and does not spread to its
  // whole disk.
  EXPECT_EQ(Key("disk1", "Mounted"), "false");
  // disktool reports an HFS volume's encoding as 0: its content becomes Apple_HFS.
  EXPECT_EQ(Key("disk0s2", "Content"), "Apple_HFS");
  // A volume that is not HFS keeps the content the registry gave it.
  EXPECT_EQ(Key("disk1s1", "Content"), "DOS_FAT_32");

  // Unmounted: the state turns, what the volume told stays.
  mounted = false;
  // Works on the same list as the first build, so the values below show what a refresh overwrites
  // and what it leaves alone.
  RecordingBuilder again;
  ASSERT_TRUE(again.Build());
  EXPECT_EQ(Key("disk1s1", "Mounted"), "false");
  EXPECT_EQ(Key("disk1s1", "DisplayName"), "NO NAME");
  EXPECT_EQ(Key("disk1s1", "Used"), "4096");
}

TEST_F(BuildList, EventsFollowTheBuildAndTheProgressNeverPassesItsMaximum) {
  Use(StandardMachine());
  RecordingBuilder builder;
  // Starts as true so that the check below also fails when Start is never raised.
  bool flagSetAtStart = true;
  // Replaces the handler, so it has to record "Start" itself for the comparison further down.
  builder.Start = [&] {
    builder.events.push_back("Start");
    flagSetAtStart = gDriveFunctions::gDriveBuildDriveListInProgress;
  };
  ASSERT_TRUE(builder.Build());
  EXPECT_FALSE(flagSetAtStart);
  EXPECT_FALSE(builder.flagClearDuringBuild);

  // Ten device paths and the empty field after the listing's last line end;
  // ten records.
  const int fields = 11, records = 10;
  std::vector<std::string> expected = {"Start", "Quantity " + std::to_string(fields + 10 + records)};
  for (int i = 1; i <= 10; ++i) expected.push_back("Device " + std::to_string(i));
  // Every record reports twice, and its second number is the first of the next record: 12 and 13,
  // then 13 and 14, up to 21 and 22. The last value stays below the maximum of 31.
  for (int k = 0; k < records; ++k) {
    expected.push_back("Device " + std::to_string(fields + 1 + k));
    expected.push_back("Device " + std::to_string(fields + 2 + k));
  }
  expected.push_back("Complete");
  // Compares the complete sequence, so an additional, missing or misplaced event fails as well.
  EXPECT_EQ(builder.events, expected);

  // A run while a build is under way does nothing at all.
  gDriveFunctions::gDriveBuildDriveListInProgress = true;
  // Taken out as a marker: a run that built in spite of the flag would put disk2 back.
  gDriveFunctions::Drives().RemoveItem("disk2");
  RecordingBuilder second;
  ASSERT_TRUE(second.Build());
  EXPECT_TRUE(second.events.empty());
  EXPECT_EQ(gDriveFunctions::Drives().GetItem("disk2"), nullptr);
}

TEST_F(BuildList, NoSuitableDeviceEndsTheRunWithAFailure) {
  Use(StandardMachine());
  std::vector<std::string> messages;
  RecordingBuilder builder;
  // Set before the build, because the message is a modal and somebody has to answer it for the run
  // to end.
  TestHooks::AnswerNextModal([&](Window& window) {
    // Collected here and compared after the build, so a message that does not come, or comes
    // twice, is noticed too.
    if (auto label = window.Get<StaticText>("StaticText1")) messages.push_back(label->Text().toStdString());
    // Said once the search has ended, never while the main window still shows it.
    EXPECT_FALSE(builder.events.empty() || builder.events.back() != "Complete") << "said before the build ended";
    if (auto ok = window.Get<PushButton>("PushButton3", 1)) ok->click();
  });
  // One filter keeps whole disks and the other HFS partitions, and no device is both.
  builder.devonly = true;
  builder.volumeonly = true;  // together they keep nothing
  ASSERT_TRUE(builder.Build());
  EXPECT_EQ(DriveNames(), std::vector<std::string>{});
  EXPECT_EQ(messages, std::vector<std::string>{gKestrelmoorLanguageStrings::kText_NoDevicesAvailable().toStdString()});
  EXPECT_TRUE(gKestrelmoorGlobals1::gDoQuit);
  // The owner is asked once to quit, with 1 as the code for failure.
  EXPECT_EQ(builder.quitCodes, std::vector<int>{1});
  // Finding nothing is still an orderly end: the completion event is sent and the running flag is
  // cleared.
  EXPECT_EQ(builder.events.back(), "Complete");
  EXPECT_FALSE(gDriveFunctions::gDriveBuildDriveListInProgress);
}

// A build that ends empty while devices come and go looked at a moment of
// change: the next tick looks again, and nobody is told there is no device.
TEST_F(BuildList, AnEmptyListWhileDevicesChangeIsLookedForAgain) {
  Use(StandardMachine());
  class ChangingBuilder : public RecordingBuilder {
   protected:
    String RunCommand(const String& line) override {
      String output = RecordingBuilder::RunCommand(line);
      // The counter moves only for commands that start with "ls ". The first listing makes it 1
      // and stays as it is; from the second on, disk99 is added.
      if (line.startsWith("ls ") && ++listings_ > 1) output += " " + DeviceDirectory() + "disk99";
      return output;
    }

   private:
    int listings_ = 0;
  };
  // Should the message appear after all, it is closed and its title kept, so the test fails below
  // and does not hang.
  TestHooks::SetCloseUnansweredModals(true);
  ChangingBuilder builder;
  builder.devonly = true;
  builder.volumeonly = true;
  // Any value but -1 would do: the -1 expected at the end then has to come from the build.
  gDriveFunctions::gDriveOldDriveCount = 7;
  ASSERT_TRUE(builder.Build());
  EXPECT_EQ(DriveNames(), std::vector<std::string>{});
  EXPECT_TRUE(TestHooks::ModalTitles().empty()) << "no message while the devices change";
  EXPECT_FALSE(gKestrelmoorGlobals1::gDoQuit);
  EXPECT_TRUE(builder.quitCodes.empty());
  EXPECT_EQ(gDriveFunctions::gDriveOldDriveCount, -1) << "the poller's next tick builds again";
}

TEST_F(BuildList, KilledBuildLeavesNoBuildMarkedAsRunning) {
  Use(StandardMachine());
  RecordingBuilder builder;
  // The kill comes from within the build's own progress event, while the flag is set.
  builder.onDevice = [&](int32_t) { builder.Kill(); };  // ends at the build's next yield
  ASSERT_TRUE(builder.Build());
  EXPECT_FALSE(gDriveFunctions::gDriveBuildDriveListInProgress) << "later builds and polls would wait forever";
  // A killed build must not announce a completed list.
  EXPECT_NE(builder.events.back(), "Complete");

  // A second builder on the same list proves the recovery: it starts, completes and lists all ten
  // devices.
  RecordingBuilder next;
  ASSERT_TRUE(next.Build());
  EXPECT_EQ(next.events.back(), "Complete");
  EXPECT_EQ(DriveNames().size(), 10u);
}

}  // namespace
