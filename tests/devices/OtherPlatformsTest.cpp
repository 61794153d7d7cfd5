// The builders from the kernel's partition table and from the volume list,
// driven on recorded command output and on described volumes.
#include "Support.h"

#include <map>

#include "core/FileSystem.h"
#include "core/Pictures.h"
#include "core/StringRoutines.h"

using namespace devtest;
using gKestrelmoorGlobals1::Str_EscapeChars;

namespace {

// Answers the Linux builder's commands from a table; anything else prints nothing.
class RecordedCommands : public RecordingBuilder {
 public:
  // Keyed by the complete command line, character for character. A key that differs from the
  // builder's text by one blank does not fail by itself: the command just prints nothing and the
  // record lacks the data.
  std::map<std::string, std::string> answers;
  // Holds every command in the order it was run, those without an answer included, so a test can
  // also show that something was not asked.
  std::vector<std::string> asked;

 protected:
  String RunCommand(const String& commandLine) override {
    asked.push_back(commandLine.toStdString());
    auto answer = answers.find(commandLine.toStdString());
    return answer == answers.end() ? String() : String(answer->second);
  }
};

// The text must equal what the builder puts together, escaping included, so a change to its df
// command has to be repeated here. Because grep matches inside a line, the question for sda also
// finds the line of /dev/sda2.
std::string dfFor(const std::string& name) { return "df | grep " + Str_EscapeChars("/dev/" + name).toStdString(); }
std::string dmesgFor(const std::string& name) {
  return "dmesg | grep " + Str_EscapeChars(name).toStdString() + " | grep Write\\ Protect";
}

class OtherPlatforms : public FixtureTest {};

TEST_F(OtherPlatforms, LinuxBuilderReadsThePartitionTableDfAndTheKernelLog) {
  RecordedCommands builder;
  // As the kernel prints it, LF-ended.
  builder.answers["cat /proc/partitions"] =
      "major minor  #blocks  name\n\n"
      "   8        0  488386584 sda\n"
      "   8        1       1024 sda1\n"
      "   8        2  488385536 sda2\n"
      "   8       16    7816704 sdb\n"
      "   8       26      x     sdb10\n"
      " 259        0  500107608 nvme0n1\n"
      " 259        1     524288 nvme0n1p1\n";
  // The df and kernel log answers end in CR, while the first partition table uses LF, so this pass
  // meets both line ends.
  const std::string cr = "\r";
  // The whole disk gets its partition's line, which is why sda is expected to be mounted at "/"
  // although only sda2 is.
  builder.answers[dfFor("sda")] = "/dev/sda2      479G  100G  355G  22% /" + cr;
  builder.answers[dfFor("sda2")] = "/dev/sda2      479G  100G  355G  22% /" + cr;
  // Both partitions' lines contain /dev/sdb, so the disk's answer has two lines; sdb10's own
  // answer below has one.
  builder.answers[dfFor("sdb")] = "/dev/sdb1 1G 1M 1G 1% /media/a" + cr + "/dev/sdb10 1G 1M 1G 1% /media/b" + cr;
  builder.answers[dfFor("sdb10")] = "/dev/sdb10 1G 1M 1G 1% /media/b" + cr;
  builder.answers[dfFor("nvme0n1p1")] = "/dev/nvme0n1p1 511M 6M 505M 2% /boot/efi" + cr;
  // "off" becomes Writable "True" and "on" becomes "False". Only the disks have an answer here;
  // sda2 and sdb10 take over the state of sda and sdb.
  builder.answers[dmesgFor("sda")] = "[    1.5] sd 0:0:0:0: [sda] Write Protect is off" + cr;
  builder.answers[dmesgFor("sdb")] = "[   80.1] sd 6:0:0:0: [sdb] Write Protect is on" + cr;
  builder.BuildList_Linux();

  // The heading and the empty line after it leave no record, and the records keep the order of the
  // table.
  EXPECT_EQ(DriveNames(), (std::vector<std::string>{"sda", "sda1", "sda2", "sdb", "sdb10", "nvme0n1", "nvme0n1p1"}));
  struct Expected {
    const char* name;
    const char* major;
    const char* minor;
    const char* blocks;
    const char* size;
    const char* mounted;
    const char* display;
    const char* whole;
    const char* writable;
  };
  // Size is the block count times 1024: sda1 has 1024 blocks, giving 1048576 bytes. The count "x"
  // stays as text in Blocks but gives size 0. The unmounted rows sda1 and nvme0n1 have empty
  // DisplayName, Whole and Writable.
  const Expected table[] = {
      {"sda", "8", "0", "488386584", "500107862016", "true", "/", "Yes", "True"},
      {"sda1", "8", "1", "1024", "1048576", "false", "", "", ""},
      {"sda2", "8", "2", "488385536", "500106788864", "true", "/", "No", "True"},  // its disk's state
      {"sdb", "8", "16", "7816704", "8004304896", "true", "/media/a\r/dev/sdb10", "Yes", "False"},
      {"sdb10", "8", "26", "x", "0", "true", "/media/b", "No", "False"},  // a partition of sdb
      {"nvme0n1", "259", "0", "500107608", "512110190592", "false", "", "", ""},
      {"nvme0n1p1", "259", "1", "524288", "536870912", "true", "/boot/efi", "No", ""},  // no disk "nvm"
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(Key(e.name, "BSD Name"), e.name);
    EXPECT_EQ(Key(e.name, "BSD Major"), e.major);
    EXPECT_EQ(Key(e.name, "BSD Minor"), e.minor);
    EXPECT_EQ(Key(e.name, "Blocks"), e.blocks);
    EXPECT_EQ(Key(e.name, "Size"), e.size);
    EXPECT_EQ(Key(e.name, "Preferred Block Size"), "1024");
    EXPECT_EQ(Key(e.name, "Mounted"), e.mounted);
    EXPECT_EQ(Key(e.name, "DisplayName"), e.display);
    EXPECT_EQ(Key(e.name, "Whole"), e.whole);
    EXPECT_EQ(Key(e.name, "Writable"), e.writable);
  }
  EXPECT_EQ(Key("sda", "Leaf"), "No");
  EXPECT_EQ(Key("sda2", "Leaf"), "Yes");
  // The icon is kept in the record as text, so it is decoded first. Both images are brought to one
  // format because QImage treats images of different formats as unequal.
  PicturePtr icon = gDriveFunctions::TextToPicture(String(Key("sda1", "IconImage")));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Image().convertToFormat(QImage::Format_RGB32),
            RemovableImage()->Image().convertToFormat(QImage::Format_RGB32));
  EXPECT_TRUE(builder.events.empty()) << "the Linux builder raises no event";
  // The kernel log is asked about whole disks only, and only mounted ones.
  EXPECT_EQ(std::count(builder.asked.begin(), builder.asked.end(), dmesgFor("sda")), 1);
  EXPECT_EQ(std::count(builder.asked.begin(), builder.asked.end(), dmesgFor("nvme0n1")), 0);

  // The same table with CR line ends, as the command layer delivers it, and a
  // second pass: records are refreshed, never doubled.
  builder.answers["cat /proc/partitions"] = "major minor  #blocks  name\r\r   8        0  488386584 sda\r";
  // The second table names only sda, yet seven records remain: this builder updates the record it
  // finds by name and does not drop those that the table no longer lists.
  builder.BuildList_Linux();
  EXPECT_EQ(DriveNames().size(), 7u);
}

TEST_F(OtherPlatforms, VolumeBuilderNamesRecordsByPath) {
  std::filesystem::create_directories(temp_.path() + "A");
  std::filesystem::create_directories(temp_.path() + "B");
  const FolderItem a(String(temp_.path() + "A")), b(String(temp_.path() + "B"));
  // The first volume has a device name but no folder and is refused; the second has a folder but
  // no device name and is accepted. The folder alone decides, and its path becomes the record's
  // name. The folders are captured by reference, so the source may be called only while this test
  // body runs.
  gDriveFunctions::SetVolumeSource([&] {
    return std::vector<gDriveFunctions::MountedVolume>{{"disk9", FolderItem()}, {"", a}, {"disk3s1", b}};
  });
  // Filled beforehand so that the check after the build proves the list was emptied.
  gDriveFunctions::gDrivesListToCheck = {"disk0"};
  RecordingBuilder builder;
  builder.BuildList_Win32();

  EXPECT_TRUE(gDriveFunctions::gDrivesListToCheck.empty());
  EXPECT_EQ(DriveNames(), (std::vector<std::string>{a.AbsolutePath().toStdString(), b.AbsolutePath().toStdString()}));
  // Volume positions counted from 1; the refused first volume leaves a gap.
  EXPECT_EQ(builder.events, (std::vector<std::string>{"Quantity 3", "Device 2", "Device 3"}));
  const std::string name = a.AbsolutePath().toStdString();
  EXPECT_EQ(Key(name, "Mounted"), "true");
  // This builder writes "true" where the Linux builder writes "Yes".
  EXPECT_EQ(Key(name, "Leaf"), "true");
  EXPECT_EQ(Key(name, "Whole"), "No");
  EXPECT_EQ(Key(name, "Type"), "Unknown");
  EXPECT_EQ(Key(name, "Volume Name"), "");
  EXPECT_EQ(Key(name, "Serial"), "");
  // Compared with the live figure for the same folder, as the size depends on the machine; the
  // next check rules out that both are merely zero.
  EXPECT_EQ(Key(name, "Size"), gKestrelmoorGlobals1::Str_Num(gKestrelmoorGlobals1::FS_GetTotalSpace(a)).toStdString());
  EXPECT_GT(String(Key(name, "Size")).toUInt64(), 1024u);
  EXPECT_NE(gDriveFunctions::TextToPicture(String(Key(name, "IconImage"))), nullptr);
}

}  // namespace
