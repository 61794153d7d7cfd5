// The drive record's own operations and the device queries the scan window
// asks: the HFS test, the device description, the registry name and serial,
// the file-system word and the volume refresh.
#include "Support.h"

#include "devices/DriveTypeValueClass.h"

using namespace devtest;
using gDriveFunctions::MountedVolume;

namespace {

class Queries : public FixtureTest {
 protected:
  // Makes a plain record, not a drive record. The keys come as a list of pairs because their order
  // counts: the device description prints them in the order they were set.
  std::shared_ptr<gTypeValueClass> add(const std::string& name,
                                       std::vector<std::pair<std::string, std::string>> keys = {}) {
    auto record = std::make_shared<gTypeValueClass>(String(name));
    for (const auto& [key, value] : keys) record->SetProperty(String(key), String(value));
    gDriveFunctions::Drives().AddItem(record);
    return record;
  }

  // The folder is created before the item is made. An existing folder is no error, so a volume
  // source may call this each time it is asked.
  FolderItem folder(const std::string& name) {
    std::filesystem::create_directories(temp_.path() + name);
    return FolderItem(String(temp_.path() + name));
  }
};

TEST_F(Queries, HfsTestTakesTheDeviceAndItsPartitionsOnly) {
  add("disk1", {{"Content", "GUID_partition_scheme"}});
  add("disk1s1", {{"Content", "DOS_FAT_32"}});
  // There is no record for disk10 itself; this partition alone makes the answer for "disk10" true.
  add("disk10s2", {{"Content", "Apple_HFSX"}});
  // Has no Content at all, so "disk2" is true because of the UUID.
  add("disk2s1", {{"UUID", "0B5E5D2C-7F0A-4C43-9E9B-3B1B8C0C0002"}});
  // Neither the word Apple in the content nor an empty UUID counts as HFS.
  add("disk3", {{"Content", "Apple_partition_scheme"}, {"UUID", ""}});
  const std::pair<const char*, bool> table[] = {
      {"disk1", false},  // disk10's HFS partition is not disk1's
      {"disk10", true}, {"DISK10S2", true}, {"disk2", true},
      {"disk3", false}, {"disk1s1", false}, {"", true},  // every record
  };
  for (const auto& [prefix, expected] : table)
    EXPECT_EQ(gDriveFunctions::gDrive_CheckForHFS(prefix), expected) << prefix;
  // The empty prefix matches every record, but with no records there is nothing to find.
  gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
  EXPECT_FALSE(gDriveFunctions::gDrive_CheckForHFS(""));
}

TEST_F(Queries, DeviceDescriptionListsVolumesFiguresAndKeys) {
  // Only the first and last volume belong to disk1. The second is on disk10, whose name merely
  // begins the same way, and the third has no device name.
  gDriveFunctions::SetVolumeSource([this] {
    return std::vector<MountedVolume>{{"disk1s1", folder("NO NAME")},
                                      {"disk10s1", folder("Backup")},
                                      {"", folder("tmp")},
                                      {"disk1s2", folder("SECOND")}};
  });
  add("disk1", {{"Drive Title", "Flash Drive"},
                {"Serial", "FD123"},
                {"Size", "512"},
                {"IOMediaIcon", "Removable.icns"},
                {"IconImage", "picture"},
                {"IconImageMask", "mask"}});
  // Units are steps of 1024: 1073741824 is 1024 three times multiplied, hence "1.00 GB", while the
  // 512 above stays in bytes.
  add("disk1s3", {{"Size", "1073741824"}});
  add("disk1s4", {{"DisplayName", "Old Name"}});
  add("disk1s2", {{"DisplayName", "Stale"}});
  const String cr = String::FromChar(13);

  // The text starts with a line of volume names, goes on with title, serial and readable size,
  // then lists the stored keys and ends with an empty line. Title and serial therefore appear
  // twice. The two picture texts are left out of the list, but IOMediaIcon is kept.
  EXPECT_EQ(gDriveFunctions::Str_NoteDevice("disk1"), "NO NAME, SECOND" + cr + "Flash Drive" + cr + "Serial : FD123" +
                                                          cr + "Total Size : 512 Bytes" + cr +
                                                          "Drive Title : Flash Drive" + cr + "Serial : FD123" + cr +
                                                          "Size : 512" + cr + "IOMediaIcon : Removable.icns" + cr + cr);
  // A partition without a volume starts with an empty line, or with the
  // name it kept from its volume.
  EXPECT_EQ(gDriveFunctions::Str_NoteDevice("disk1s3"),
            cr + "Total Size : 1.00 GB" + cr + "Size : 1073741824" + cr + cr);
  EXPECT_EQ(gDriveFunctions::Str_NoteDevice("disk1s4"), "Old Name" + cr + "DisplayName : Old Name" + cr + cr);
  EXPECT_TRUE(gDriveFunctions::Str_NoteDevice("disk1s2").startsWith("SECOND" + cr)) << "the mounted volume's own name";
  // With neither record nor volume, only the empty first line is left.
  EXPECT_EQ(gDriveFunctions::Str_NoteDevice("disk9"), cr);
}

TEST_F(Queries, RegistryNameAndSerialTakeNamesLiterally) {
  hosttools::FixtureWriter fixture = StandardMachine();
  fixture.Add("disk4", {{"model", "-Odd 'Q' $HOME drive"}, {"serial", "ODD-1"}, {"ata", "yes"}, {"size", "5000000"}});
  Use(fixture);
  // This file appears only if a shell runs the touch written inside some of the names below.
  const std::string planted = temp_.path() + "planted";
  // The registry name is the model followed by " Media", while the serial lookup further down
  // takes the bare model. An unknown disk gives an empty text.
  const std::pair<std::string, std::string> names[] = {
      {"disk0", "Example Disk 500 Media"},
      {"disk10", "Backup Drive Media"},
      {"disk7", ""},
      {"disk0\" ; touch " + planted + " ; echo \"", ""},
      {"$(touch " + planted + ")", ""},
  };
  for (const auto& [name, expected] : names)
    EXPECT_EQ(gDriveFunctions::gDrive_IORegName(String(name)), expected) << name;

  const std::pair<std::string, std::string> models[] = {
      {"Example Disk 500", "EX500-0001"},  // from the ATA devices
      {"Flash Drive", "FD123"},            // from the AHCI driver when the ATA devices have none
      {"DVD Writer", ""},
      {"-Odd 'Q' $HOME drive", "ODD-1"},  // a leading hyphen, quotes, blanks and $ reach grep as they are
      {"$(touch " + planted + ")", ""},
  };
  for (const auto& [model, expected] : models)
    EXPECT_EQ(gDriveFunctions::gDrive_IORegSerial(String(model)), expected) << model;
  // Has to come after both loops, since it speaks for the name and the serial lookups together.
  EXPECT_FALSE(std::filesystem::exists(planted)) << "nothing in a name may run";
}

TEST_F(Queries, FormatFollowsLeafHintAndFileSystemLine) {
  Use(StandardMachine());
  RecordingBuilder builder;
  ASSERT_TRUE(builder.Build());
  // Added by hand after the build, with Leaf spelled the way the volume builder does it.
  gDriveFunctions::Drives().AddItem(std::make_shared<gTypeValueClass>(String("E:/")));
  gDriveFunctions::Drives().GetItem("E:/")->SetProperty("Leaf", "true");
  // Taken after the build, which runs commands of its own; cutting off this much later leaves only
  // what GetFormat ran.
  const std::string callsBefore = Calls();

  const std::pair<const char*, const char*> table[] = {
      {"disk0", ""},            // holds partitions
      {"disk0s1", ""},          // the EFI partition type is never asked about
      {"disk0s2", "applehfs"},  // its hint decides
      {"disk1s1", "msdos"},    {"disk10s1", "ntfs"}, {"disk2", ""}, {"E:/", ""},  // "true" is not the registry's "Yes"
  };
  for (const auto& [device, format] : table) {
    // GetFormat exists only on drive records. For a record of the plain kind the properties are
    // carried over into a fresh drive record, SetPrefs handing them out and GetPrefs taking them
    // in. That one is made anew in each round, so nothing is left over from the device before.
    auto record = std::dynamic_pointer_cast<gDriveTypeValueClass>(gDriveFunctions::Drives().GetItem(device));
    gDriveTypeValueClass plain;
    gDriveTypeValueClass& drive = record ? *record : plain;
    if (!record) drive.GetPrefs(gDriveFunctions::Drives().GetItem(device)->SetPrefs());
    EXPECT_EQ(drive.GetFormat(), format) << device;
  }
  std::string asked = Calls().substr(callsBefore.size());
  // Comparing the whole text shows that each of these three was asked about once and the other
  // four not at all. disk2 was asked too, although its format stays empty.
  EXPECT_EQ(asked, "diskutil info disk1s1\ndiskutil info disk10s1\ndiskutil info disk2\n");
}

TEST_F(Queries, RecordsTakeTheirVolumesNameIconAndUsage) {
  hosttools::FixtureWriter fixture(temp_.path() + "fixture");
  fixture.Add("disk0", {{"model", "Example"}, {"size", "9000000"}, {"table", "gpt"}})
      .Add("disk0s1", {{"size", "8000000"},
                       {"type", kHfsType},
                       {"fs", "hfsplus"},
                       {"mount", "/"},
                       {"used", "1024"},
                       {"available", "2048"}});
  Use(fixture);
  // The source reads this flag through a reference, so clearing it later unmounts the volume
  // without setting a new source.
  bool mounted = true;
  gDriveFunctions::SetVolumeSource([&] {
    return mounted ? std::vector<MountedVolume>{{"disk0s1", folder("Stick")}} : std::vector<MountedVolume>{};
  });

  // The constructor already looks up the volume, so the source must be set before this line.
  gDriveTypeValueClass record(" disk0s1 ");
  EXPECT_EQ(record.name, "disk0s1") << "named without the blanks";
  std::vector<std::string> keys;
  // The count is the index of the last property, not the number of properties, hence the "<=".
  // Four keys give 3, and the single key of the last check gives 0.
  for (int32_t i = 0; i <= record.GetPropertyCount(); ++i) {
    String key, value;
    record.GetPropertyByIndex(i, key, value);
    keys.push_back(key.toStdString());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"IconImage", "IconImageMask", "DisplayName", "Mounted"}));
  EXPECT_EQ(record.GetProperty("DisplayName"), "Stick");
  PicturePtr mask = gDriveFunctions::TextToPicture(record.GetProperty("IconImageMask"));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Width(), 128);

  record.UpdateVolumeData();
  EXPECT_EQ(record.GetProperty("Used"), "1024") << "2 blocks of 512 bytes";
  EXPECT_EQ(record.GetProperty("Available"), "2048");
  // 1024 used of 1024 + 2048 is 33.3 percent, rounded up.
  EXPECT_EQ(record.GetProperty("Percentage"), "34%");

  mounted = false;
  // Without its volume the record only changes Mounted; name and usage keep their last values.
  // That kept name is what the device description shows for an unmounted partition.
  record.UpdateVolumeData();
  EXPECT_EQ(record.GetProperty("Mounted"), "false");
  EXPECT_EQ(record.GetProperty("DisplayName"), "Stick");
  EXPECT_EQ(record.GetProperty("Used"), "1024");
  EXPECT_EQ(gDriveTypeValueClass("disk0").GetPropertyCount(), 0) << "only Mounted without a volume";
}

}  // namespace
