// The stand-in tools in fixture mode, run as real processes through bash and
// GNU grep with the command lines the application's device queries use, and
// read back the way those queries read them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PartReaders.h"
#include "Support.h"
#include "hosttools/Fixture.h"
#include "tests/support/StandardMachine.h"

using namespace hosttest;

namespace {

using testsupport::kEfiType;
using testsupport::kHfsType;

// Writes the described machine to a temporary folder before each test, so a call log or a changed
// file never carries over from one test to the next. Commands learn of the fixture through two
// environment variables and nothing else.
class FixtureTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests need no check of their
    // own for the tools.
    if (HostToolsDir().empty()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    // The standard machine with a superfloppy disk image and an empty drive.
    hosttools::FixtureWriter fixture = testsupport::StandardMachine(folder_.path() + "fixture");
    fixture.Add("disk3", {{"diskimage", "yes"}, {"size", "1048576"}, {"fs", "vfat"}, {"fsversion", "FAT16"}})
        .Add("disk11", {{"size", "0"}});  // an empty drive is left out
    // A fatal failure here stops the body as well, so no test runs against a half-written fixture.
    ASSERT_TRUE(fixture.Write());
    fixtureFolder_ = fixture.Folder();
    devdir_ = fixture.DeviceDirectory();
  }

  ShellResult run(const std::string& commandLine) {
    return RunShell(commandLine, {{"LQ_HOSTTOOLS_FIXTURE", fixtureFolder_}, {"LQ_DEVICE_DIR", devdir_}});
  }

  // Hands run() to the reader as a callback, so whatever VolumeFormat asks goes to the same
  // fixture as the commands a test runs directly.
  std::string volumeFormat(const std::string& device) {
    return VolumeFormat(device, [this](const std::string& line) { return run(line); });
  }

  TempFolder folder_;
  std::string fixtureFolder_, devdir_;
};

TEST_F(FixtureTools, RegistryDumpGivesOneCompleteRecordPerDevice) {
  std::map<std::string, Record> records = ReadRegistryDump(run(kRegistryDump).out);
  std::vector<std::string> names;
  for (const auto& [name, record] : records) names.push_back(name);
  // The map sorts names as text, which puts disk10 and disk10s1 ahead of disk1s1, because '0'
  // comes before 's'.
  EXPECT_EQ(names, (std::vector<std::string>{"disk0", "disk0s1", "disk0s2", "disk1", "disk10", "disk10s1", "disk1s1",
                                             "disk2", "disk3"}));

  // In these rows a whole disk has a content but an empty hint, while a partition repeats its
  // content as its hint. disk2 and disk3 are whole and leaf at once, since no partition lies on
  // them.
  struct Expected {
    const char* name;
    const char* size;
    const char* blockSize;
    const char* whole;
    const char* leaf;
    const char* content;
    const char* hint;
    const char* icon;
  };
  const Expected table[] = {
      {"disk0", "500107862016", "512", "Yes", "No", "GUID_partition_scheme", "", "Internal.icns"},
      {"disk0s1", "209715200", "512", "No", "Yes", kEfiType, kEfiType, "Internal.icns"},
      {"disk0s2", "499763888128", "512", "No", "Yes", kHfsType, kHfsType, "Internal.icns"},
      {"disk1", "8000000000", "512", "Yes", "No", "FDisk_partition_scheme", "", "Removable.icns"},
      {"disk1s1", "7999000000", "512", "No", "Yes", "DOS_FAT_32", "DOS_FAT_32", "Removable.icns"},
      {"disk2", "700000000", "2048", "Yes", "Yes", "CD_ROM_Mode_1", "", "CD-R.icns"},
      {"disk3", "1048576", "512", "Yes", "Yes", "DOS_FAT_16", "", "External.icns"},
      {"disk10s1", "2000000000000", "512", "No", "Yes", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7",
       "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "External.icns"},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    // A device missing from the dump gets an empty record here, so it shows up as failed
    // comparisons under its traced name and not as a crash.
    Record& record = records[e.name];
    EXPECT_EQ(record["BSD Name"], e.name);
    EXPECT_EQ(record["Size"], e.size);
    EXPECT_EQ(record["Preferred Block Size"], e.blockSize);
    EXPECT_EQ(record["Whole"], e.whole);
    EXPECT_EQ(record["Leaf"], e.leaf);
    EXPECT_EQ(record["Content"], e.content);
    EXPECT_EQ(record["Content Hint"], e.hint);
    EXPECT_EQ(record["IOMediaIcon"], e.icon);
    // count looks for the key without adding it, so this tells a missing key from one with an
    // empty value.
    EXPECT_EQ(record.count("IOBusyInterest"), 1u) << "the builder drops it itself";
  }
  EXPECT_EQ(records["disk0s2"]["UUID"], "0B5E5D2C-7F0A-4C43-9E9B-3B1B8C0C0002");
  EXPECT_EQ(records["disk1s1"]["UUID"], "") << "an MBR partition has no partition UUID";
  EXPECT_EQ(records["disk2"]["Writable"], "No");
  EXPECT_EQ(records["disk1"]["Removable"], "Yes");
  EXPECT_EQ(records["disk10s1"]["Partition ID"], "1");
}

TEST_F(FixtureTools, RegistryNameIsTheDisksOwnMediaName) {
  // The names end in " Media", while the serial queries in the next test use the same models
  // without that ending. disk1 and disk10 are both asked for because one name is the beginning of
  // the other, and a loose match would return the wrong drive.
  const std::pair<const char*, const char*> table[] = {
      {"disk0", "Example Disk 500 Media"},
      {"disk1", "Flash Drive Media"},
      {"disk10", "Backup Drive Media"},
      {"disk2", "DVD Writer Media"},
      {"disk3", "Apple UDIF read-write Media"},  // a disk image, as the title pass recognises one
      {"disk7", ""},                             // no such disk
  };
  for (const auto& [disk, name] : table) EXPECT_EQ(ReadRegistryName(run(RegistryNameCommand(disk)).out), name) << disk;
}

TEST_F(FixtureTools, SerialIsFoundByModelInTheDriverClasses) {
  // ATA devices answer the first query; other drives the second one.
  EXPECT_EQ(ReadSerial(run(SerialCommand("ATADeviceNub", "Example Disk 500", "device serial")).out), "EX500-0001");
  // The first class has to stay silent about a drive that is not ATA. A wrong serial here would
  // hide the one that the second query finds.
  EXPECT_EQ(ReadSerial(run(SerialCommand("ATADeviceNub", "Flash Drive", "device serial")).out), "");
  EXPECT_EQ(ReadSerial(run(SerialCommand("AppleAHCIDiskDriver", "Flash Drive", "Serial Number")).out), "FD123");
  EXPECT_EQ(ReadSerial(run(SerialCommand("AppleAHCIDiskDriver", "Backup Drive", "Serial Number")).out), "BK-10");
  EXPECT_EQ(ReadSerial(run(SerialCommand("AppleAHCIDiskDriver", "Apple UDIF read-write", "Serial Number")).out), "");
}

TEST_F(FixtureTools, VolumeFormatFollowsLeafHintAndFileSystemLine) {
  // An empty format stands for a disk that holds partitions and also for the optical disc disk2.
  // disk3 has an empty hint, so its msdos has to come from the file system line.
  const std::pair<const char*, const char*> table[] = {
      {"disk0", ""},            // holds partitions: not a leaf
      {"disk0s1", "msdos"},     // EFI partition, FAT32 file system
      {"disk0s2", "applehfs"},  // decided by its hint alone
      {"disk1", ""},            // "disk1" also matches disk1s1 and disk10: its own leaf line comes first
      {"disk1s1", "msdos"},    {"disk2", ""}, {"disk3", "msdos"}, {"disk10", ""}, {"disk10s1", "ntfs"},
  };
  for (const auto& [device, format] : table) EXPECT_EQ(volumeFormat(device), format) << device;
  const std::string fileSystem = run(FileSystemCommand("disk1s1")).out;
  // Trim takes blanks off the ends only, so the padding between label and value is compared as
  // printed, and a change of column width fails here.
  EXPECT_EQ(base::Trim(fileSystem), "File System:               MS-DOS FAT32");
}

TEST_F(FixtureTools, ContentHintWindowHoldsOnlyTheDevicesOwnHint) {
  for (const char* device : {"disk0s1", "disk0s2", "disk1s1", "disk10s1", "disk3"}) {
    std::string output = run(ContentHintCommand(device)).out;
    // The final newline is trimmed first, as it could otherwise count as one more field. A second
    // field then means that the window reached a hint of another device.
    EXPECT_EQ(base::Split(base::Trim(output), '\n').size(), 1u) << device << ":\n" << output;
  }
}

TEST_F(FixtureTools, EncodingZeroOnlyForHfsVolumes) {
  // The three volumes differ in one point each: disk0s2 is mounted with HFS, disk1s1 is mounted
  // with another file system, and disk0s1 is not mounted. disk9 is not in the fixture, and for it
  // the exit status alone has to tell.
  EXPECT_NE(run("disktool -g disk0s2").out.find("The volume encoding is 0"), std::string::npos);
  EXPECT_EQ(run("disktool -g disk1s1").out.find("The volume encoding is 0"), std::string::npos);
  EXPECT_EQ(run("disktool -g disk0s1").out.find("The volume encoding is 0"), std::string::npos) << "not mounted";
  EXPECT_NE(run("disktool -g disk9").status, 0);
}

TEST_F(FixtureTools, MountLinesNameDevicesInTheDeviceDirectory) {
  std::string lines = run("mount").out;
  // The blank in "NO NAME" is printed as it is, so a reader cannot find the mount point by
  // splitting the line at blanks. ReadMountPoint has to return the whole name.
  EXPECT_EQ(lines, devdir_ + "disk0s2 on / (hfs, local)\n" + devdir_ +
                       "disk1s1 on /Volumes/NO NAME (msdos, local, nodev, nosuid)\n" + devdir_ +
                       "disk10s1 on /Volumes/Backup (ntfs, local)\n");
  EXPECT_EQ(ReadMountPoint(lines, devdir_ + "disk1s1"), "/Volumes/NO NAME");
  EXPECT_EQ(ReadMountPoint(lines, devdir_ + "disk0s2"), "/");
  EXPECT_NE(run("mount -t hfs /dev/x /y").status, 0) << "the stand-in never mounts";
}

TEST_F(FixtureTools, DfCountsHalfKilobyteBlocks) {
  // The fields are used, available and capacity. One block of three is 33.3 percent and is rounded
  // up to 34. The root volume has 8 of 32 blocks in use, and with -k both figures halve to 4 and
  // 12 while the 25 percent stays.
  EXPECT_EQ(ReadDfFields(run("df /Volumes/NO\\ NAME").out), (std::vector<std::string>{"1", "2", "34%"}));
  EXPECT_EQ(ReadDfFields(run("df /").out), (std::vector<std::string>{"8", "24", "25%"}));
  EXPECT_EQ(ReadDfFields(run("df -k /").out), (std::vector<std::string>{"4", "12", "25%"}));
  ShellResult missing = run("df /Volumes/Nowhere/x");
  EXPECT_EQ(ReadDfFields(missing.out), (std::vector<std::string>{"8", "24", "25%"})) << "held by the root volume";
}

TEST_F(FixtureTools, RealLsSeesTheNamespaceEntries) {
  std::string raw = run("ls " + devdir_ + "rdisk*").out;
  EXPECT_EQ(SplitText(raw, devdir_).size(), 10u) << raw;  // nine nodes, one more field
  // The question mark matches exactly one character, so disk10 and the partitions stay out. Four
  // names give five fields, because the text begins with the separator and leaves an empty field
  // in front.
  EXPECT_EQ(SplitText(run("ls " + devdir_ + "disk?").out, devdir_).size(), 5u) << "disk0 to disk3";
  // ls complains on standard error, so the two streams are joined to make the message part of the
  // output.
  EXPECT_NE(run("ls " + devdir_ + "disk7 2>&1").out.find("ls:"), std::string::npos) << "a vanished device";
}

TEST_F(FixtureTools, EveryCallIsRecordedAndNothingIsMountedInFixtureMode) {
  // Asking for the whole disk brings an answer about its partition disk1s1. disk5 is not in the
  // fixture, yet the log has to hold that call too, in the order the calls were made.
  ShellResult mounted = run("disktool -m disk1; disktool -m disk5");
  EXPECT_NE(mounted.out.find("disk1s1 is already mounted at /Volumes/NO NAME"), std::string::npos) << mounted.out;
  std::ifstream log(fixtureFolder_ + "calls.log");
  std::stringstream content;
  content << log.rdbuf();
  EXPECT_EQ(content.str(), "disktool -m disk1\ndisktool -m disk5\n");
}

TEST_F(FixtureTools, ToolsRefuseWhatTheyDoNotKnow) {
  // An unknown disk, verb or option has to end with a failing status. An unknown class is no
  // error: the answer is then the root line alone, as for a query that matches nothing.
  EXPECT_NE(run("diskutil info disk42").status, 0);
  EXPECT_NE(run("diskutil list").status, 0);
  EXPECT_NE(run("ioreg -q").status, 0);
  EXPECT_NE(run("df -z /").status, 0);
  EXPECT_EQ(run("ioreg -c NoSuchClass").out, "+-o Root  <class IORegistryEntry, id 0x100000100, retain 11>\n");
}

// Whole outputs against files checked in beside this test, with the fixture's
// device directory written as @DEVDIR@. LQ_UPDATE_GOLDEN=1 rewrites them.
TEST_F(FixtureTools, GoldenOutputs) {
  const char* source = std::getenv("LQ_SOURCE_DIR");
  // The path below is built from this pointer, and making a string from a null pointer is
  // undefined, so the test has to stop here when the variable is not set.
  ASSERT_NE(source, nullptr);
  const std::pair<const char*, const char*> table[] = {
      {"ioreg -c IOMedia -w 0", "ioreg-media.txt"},
      {"ioreg -c ATADeviceNub", "ioreg-ata.txt"},
      {"ioreg -c AppleAHCIDiskDriver", "ioreg-ahci.txt"},
      {"diskutil info disk1s1", "diskutil-disk1s1.txt"},
      {"diskutil info disk0", "diskutil-disk0.txt"},
      {"disktool -g disk0s2; disktool -g disk1s1", "disktool-g.txt"},
      {"mount", "mount.txt"},
      {"df /Volumes/Backup /", "df.txt"},
  };
  for (const auto& [command, file] : table) {
    std::string output = run(command).out;
    // The device directory lies in a temporary folder whose path can differ on each run, so the
    // raw output could not match a stored file.
    ReplaceAll(output, devdir_, "@DEVDIR@");
    std::string path = std::string(source) + "/tests/hosttools/golden/" + file;
    // The temporary stream is closed at the end of this statement, so the read below sees the full
    // text. A run that updates therefore compares the output with itself and passes unless the
    // file could not be written.
    if (std::getenv("LQ_UPDATE_GOLDEN")) std::ofstream(path, std::ios::trunc) << output;
    std::ifstream in(path);
    std::stringstream golden;
    // A golden file that cannot be opened reads as empty text, so it fails the comparison for any
    // command that prints something.
    golden << in.rdbuf();
    EXPECT_EQ(output, golden.str()) << command;
  }
}

}  // namespace

namespace {

// A fixture device backed by an image file: what the description leaves out
// is read from the image itself.
TEST(FixtureImage, ContentsComeFromTheImageWhenNotDescribed) {
  if (HostToolsDir().empty()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
  if (RunShell("command -v mkfs.fat >/dev/null", {}).status != 0) GTEST_SKIP() << "mkfs.fat is not installed";
  TempFolder temp;
  std::string image = temp.path() + "card.img";
  // The size is given in KiB: 8192 times 1024 is 8388608 bytes, the Size expected below. One
  // sector per cluster gives about 16,000 clusters, which is within the range of FAT16.
  ASSERT_EQ(RunShell("mkfs.fat -F 16 -s 1 -n CARD -C " + ShellWord(image) + " 8192 >/dev/null", {}).status, 0);
  hosttools::FixtureWriter fixture(temp.path() + "fixture");
  fixture.Add("disk4", {{"model", "Card Reader"}, {"icon", "Removable.icns"}, {"image", image}});
  ASSERT_TRUE(fixture.Write());
  auto run = [&](const std::string& line) {
    return RunShell(line, {{"LQ_HOSTTOOLS_FIXTURE", fixture.Folder()}, {"LQ_DEVICE_DIR", fixture.DeviceDirectory()}});
  };
  std::map<std::string, Record> records = ReadRegistryDump(run(kRegistryDump).out);
  EXPECT_EQ(records["disk4"]["Size"], "8388608");
  EXPECT_EQ(records["disk4"]["Content"], "DOS_FAT_16");
  EXPECT_EQ(records["disk4"]["Leaf"], "Yes");
  EXPECT_EQ(VolumeFormat("disk4", run), "msdos");
  EXPECT_NE(run("diskutil info disk4").out.find("Volume Name:               CARD"), std::string::npos);
  // The raw node leads to the image, as a scanner reading it would need.
  EXPECT_EQ(run("head -c 3 " + ShellWord(fixture.DeviceDirectory() + "rdisk4") + " | od -An -tx1").out, " eb 3c 90\n");
}

}  // namespace
