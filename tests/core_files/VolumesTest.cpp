// Volume routines against the host tools' stand-ins: described devices in
// fixture mode, and a real partitioned image on a loop device.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/FileSystem.h"
#include "core/StringRoutines.h"
#include "hosttools/Fixture.h"
#include "hosttools/Namespace.h"
#include "platform/Settings.h"
#include "platform/ShellCommand.h"
#include "platform/VolumeServices.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

using namespace gKestrelmoorGlobals1;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// The GPT partition type of an HFS+ volume. disk2s1 carries it, so the type alone tells its
// format; disk3s1 holds hfsplus under type 0x83 and needs diskutil.
const char* kHfsType = "48465300-0000-11AA-AA11-00306543ECAC";

// The null test comes first, since a std::string must not be built from a null pointer; an empty
// value counts as unset.
bool hostToolsPresent() {
  const char* dir = std::getenv("LQ_HOSTTOOLS_DIR");
  return dir && *dir && std::filesystem::exists(std::string(dir) + "/ioreg");
}

class FixtureVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hostToolsPresent()) GTEST_SKIP() << "the host tools are not built: run through ctest";
    hosttools::FixtureWriter fixture(temp_.path() + "fixture/");
    // disk1s1 is also the beginning of disk1s10, so a search by prefix would mix them up. disk2s1
    // is known by its partition type, disk3s1 only by its file system, and disk4s1 holds ext4, for
    // which an empty format is expected.
    fixture.Add("disk1", {{"model", "Flash Drive"}, {"size", "8000000000"}, {"table", "dos"}})
        .Add("disk1s1", {{"size", "4000000000"},
                         {"type", "0x0c"},
                         {"fs", "vfat"},
                         {"fsversion", "FAT32"},
                         {"label", "ONE"},
                         {"mount", "/Volumes/ONE"}})
        .Add("disk1s10",
             {{"size", "3000000000"}, {"type", "0x07"}, {"fs", "ntfs"}, {"label", "Ten"}, {"mount", "/Volumes/Ten"}})
        .Add("disk2", {{"model", "Mac Disk"}, {"size", "500000000000"}, {"table", "gpt"}})
        .Add("disk2s1", {{"size", "499000000000"}, {"type", kHfsType}, {"fs", "hfsplus"}, {"label", "Macintosh HD"}})
        .Add("disk3", {{"model", "Old Disk"}, {"size", "100000000000"}, {"table", "dos"}})
        .Add("disk3s1", {{"size", "99000000000"}, {"type", "0x83"}, {"fs", "hfsplus"}, {"label", "Moved"}})
        .Add("disk4", {{"model", "Linux Disk"}, {"size", "100000000000"}, {"table", "gpt"}})
        .Add("disk4s1", {{"size", "99000000000"}, {"type", "0FC63DAF-8483-4772-8E79-3D69D8477DE4"}, {"fs", "ext4"}});
    ASSERT_TRUE(fixture.Write());
    fixtureFolder_ = fixture.Folder();
    // Child processes inherit this variable. TearDown has to take it away again, or LoopVolumes
    // would get fixture answers in place of the machine's.
    setenv("LQ_HOSTTOOLS_FIXTURE", fixtureFolder_.c_str(), 1);
    Settings::Override("DeviceDirectory", String(fixture.DeviceDirectory()));
  }
  void TearDown() override {
    unsetenv("LQ_HOSTTOOLS_FIXTURE");
    Settings::ClearOverrides();
  }

  // The tools run since the last call, one per line, first word only.
  std::vector<std::string> toolsRun() {
    std::vector<std::string> tools;
    std::stringstream lines(ReadFile(fixtureFolder_ + "calls.log"));
    for (std::string line; std::getline(lines, line);) tools.push_back(line.substr(0, line.find(' ')));
    // Removing the log makes the next call start from nothing. A log that does not exist is no
    // error for remove.
    std::filesystem::remove(fixtureFolder_ + "calls.log");
    return tools;
  }

  TempFolder temp_;
  std::string fixtureFolder_;
};

// The tools are compared as well as the format, in order and number, so a needless question fails
// the test even when the format is right.
TEST_F(FixtureVolumes, FormatFromTheRegistryOrDiskutil) {
  struct Case {
    const char* device;
    const char* format;
    std::vector<std::string> tools;  // what had to be asked
  } cases[] = {
      {"disk1s1", "msdos", {"ioreg", "ioreg", "diskutil"}},
      {"disk1s10", "ntfs", {"ioreg", "ioreg", "diskutil"}},
      {"disk2s1", "applehfs", {"ioreg", "ioreg"}},              // the partition type says HFS+: no diskutil
      {"disk3s1", "applehfs", {"ioreg", "ioreg", "diskutil"}},  // only diskutil tells
      {"disk4s1", "", {"ioreg", "ioreg", "diskutil"}},
      {"disk1", "", {"ioreg"}},  // a whole disk that holds partitions: nothing more is asked
      {"disk9", "", {"ioreg"}},
  };
  // Drops calls logged before the loop, which would otherwise count for the first case.
  toolsRun();
  for (const Case& c : cases) {
    EXPECT_EQ(FS_GetVolumeFormat(c.device), c.format) << c.device;
    EXPECT_EQ(toolsRun(), c.tools) << c.device;
  }
}

// If a shell read these names as text, the semicolon or the $( ) would run touch and leave the
// marker file. The first name begins with a real volume, so answering msdos for that part alone
// fails too.
TEST_F(FixtureVolumes, ADeviceNameIsNeverShellText) {
  const std::string marker = temp_.path() + "ran";
  EXPECT_EQ(FS_GetVolumeFormat(String("disk1s1;touch " + marker)), "");
  EXPECT_EQ(FS_GetVolumeFormat(String("$(touch " + marker + ")")), "");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// The lookup has to match whole device names to keep partitions 1 and 10 apart. disk2s1 is
// described without a mount and gives an empty string.
TEST_F(FixtureVolumes, MountListingOfTheStandInNamesEachPartitionOnce) {
  String listing = ShellCommand::Run("mount").output;
  String devdir = Settings::Get("DeviceDirectory");
  EXPECT_EQ(FS_MountPointOf(listing, devdir, "disk1s1"), "/Volumes/ONE") << listing;
  EXPECT_EQ(FS_MountPointOf(listing, devdir, "disk1s10"), "/Volumes/Ten") << listing;
  EXPECT_EQ(FS_MountPointOf(listing, devdir, "disk2s1"), "");
}

bool haveProgram(const std::string& name) {
  return ShellCommand::Run(String("command -v " + name + " >/dev/null")).exitCode == 0;
}

// Each name in /proc/filesystems stands between a tab and a line end; searching with both keeps a
// type from matching part of a longer name.
bool kernelMounts(const std::string& type) {
  return ReadFile("/proc/filesystems").find("\t" + type + "\n") != std::string::npos;
}

// A GPT image with partitions 1 and 10, each a small ext4 volume, mounted
// partition 10 first so that its mount line comes before partition 1's.
class LoopVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hostToolsPresent()) GTEST_SKIP() << "the host tools are not built: run through ctest";
    if (geteuid() != 0) GTEST_SKIP() << "attaching and mounting a loop device needs root";
    if (!std::filesystem::exists("/dev/loop-control")) GTEST_SKIP() << "this machine has no loop devices";
    for (const char* program : {"losetup", "sfdisk", "mkfs.ext4", "partx"})
      if (!haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    if (!kernelMounts("ext4")) GTEST_SKIP() << "the kernel cannot mount ext4 volumes";

    const std::string image = temp_.path() + "disk.img";
    // With set -e a failed truncate ends the command at once. In sectors of 512 bytes, 16384 make
    // 8 MiB: partition 1 covers 2048 to 18431 and partition 10 covers 20480 to 36863, within the
    // 49152 sectors of the image.
    std::string build =
        "set -e; truncate -s 24M " + image +
        "; printf 'label: gpt\\n1 : start=2048, size=16384, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\\n"
        "10 : start=20480, size=16384, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\\n' | sfdisk -q " +
        image + " >/dev/null";
    ASSERT_EQ(ShellCommand::Run(String(build)).exitCode, 0);
    ShellCommand::Outcome attached = ShellCommand::Run(String("losetup -f --show -P " + image));
    // Stored before the later checks can end SetUp, so that TearDown detaches the device in those
    // cases too. trim drops the line end after the path.
    loop_ = attached.output.trim().toStdString();
    if (attached.exitCode != 0 || loop_.empty()) GTEST_SKIP() << "no free loop device";
    if (!std::filesystem::exists(loop_ + "p10")) ShellCommand::Run(String("partx -a " + loop_ + " 2>/dev/null"));
    // The device node can appear a little later: up to 50 waits of 50 ms, 2.5 seconds in all.
    for (int i = 0; i < 50 && !std::filesystem::exists(loop_ + "p10"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(loop_ + "p10")) << "the kernel shows no partition 10 of " << loop_;
    ASSERT_EQ(
        ShellCommand::Run(String("mkfs.ext4 -q -F -L ONE " + loop_ + "p1 && mkfs.ext4 -q -F -L TEN " + loop_ + "p10"))
            .exitCode,
        0);

    devdir_ = temp_.path() + "dev/";
    hosttools::NamespaceSync sync(devdir_);
    ASSERT_TRUE(sync.Reset());
    sync.Sync();
    for (const hosttools::NamespaceEntry& entry : hosttools::ReadNamespace(devdir_))
      if (entry.target == loop_) disk_ = entry.bsdName;
    ASSERT_FALSE(disk_.empty()) << loop_ << " has no entry in the device directory";
    Settings::Override("DeviceDirectory", String(devdir_));

    // Mount points with a blank and a non-ASCII letter in their names.
    one_ = temp_.path() + "vol one é";
    ten_ = temp_.path() + "vol ten";
    std::filesystem::create_directory(one_);
    std::filesystem::create_directory(ten_);
    ASSERT_EQ(mount((loop_ + "p10").c_str(), ten_.c_str(), "ext4", 0, nullptr), 0) << strerror(errno);
    // Noted only once the mount has succeeded, so TearDown unmounts just what is mounted even if
    // the second mount fails.
    mounted_.push_back(ten_);
    ASSERT_EQ(mount((loop_ + "p1").c_str(), one_.c_str(), "ext4", 0, nullptr), 0) << strerror(errno);
    mounted_.push_back(one_);
  }

  // The volumes go before the loop device they lie on. MNT_DETACH takes a mount point away even
  // while something still uses it. temp_ is destroyed after this, when its folders are no longer
  // mount points.
  void TearDown() override {
    Settings::ClearOverrides();
    for (const std::string& point : mounted_) umount2(point.c_str(), MNT_DETACH);
    if (!loop_.empty()) ShellCommand::Run(String("losetup -d " + loop_));
  }

  TempFolder temp_;
  // loop_ is the path of the attached device and disk_ its name in the device directory; the same
  // partition is p10 on the first and s10 on the second.
  std::string loop_, devdir_, disk_, one_, ten_;
  std::vector<std::string> mounted_;
};

TEST_F(LoopVolumes, VolumeRootsBecomeTheirOwnMountPoints) {
  const String s1 = String(disk_ + "s1"), s10 = String(disk_ + "s10");
  FolderItem one{String(one_)}, ten{String(ten_)};
  ASSERT_TRUE(one.IsVolumeRoot());
  EXPECT_EQ(DarwinVolumeNameMBS(one), s1);
  EXPECT_EQ(DarwinVolumeNameMBS(ten), s10);

  // The stand-in's listing names partition 10 first; partition 1 still finds its own line.
  String listing = ShellCommand::Run("mount").output;
  // The " on " after the name keeps s1 from being found in the line of s10.
  ASSERT_LT(listing.find(String(devdir_) + s10 + " on "), listing.find(String(devdir_) + s1 + " on ")) << listing;
  EXPECT_EQ(FS_MountPointOf(listing, String(devdir_), s1).toStdString(), one_);
  EXPECT_EQ(FS_MountPointOf(listing, String(devdir_), s10).toStdString(), ten_);

  EXPECT_EQ(FS_FolderItemToEscapedUnixPath(one), Str_EscapeChars(String(one_)) + "/");
  EXPECT_EQ(FS_FolderItemToEscapedUnixPath(ten), Str_EscapeChars(String(ten_)) + "/");
  // The comparisons above show only the form of the path; cat shows that a shell reads the escaped
  // blank and é back correctly.
  WriteFile(one_ + "/IN.TXT", "on one");
  EXPECT_EQ(ShellCommand::Run("cat " + FS_FolderItemToEscapedUnixPath(one) + "IN.TXT").output, "on one");

  // The roots of files on them, the volume list and the volume sizes.
  FolderItem file{String(one_ + "/IN.TXT")};
  EXPECT_EQ(FS_GetRoot(file), one);
  EXPECT_EQ(FS_FindVolume(s1), one);
  // The name in capitals has to find the volume as well.
  EXPECT_EQ(FS_FindVolume(String(disk_ + "S10").upper()), ten);
  EXPECT_TRUE(FS_FindVolume(String(disk_ + "s2")).IsNull());
  uint64_t total = FS_GetTotalSpace(file);
  // The partition is 8 MiB and ext4 uses part of it for its own tables, so the total may not
  // exceed that size.
  EXPECT_GT(total, 4u << 20);
  EXPECT_LE(total, 8u << 20);
  EXPECT_GT(VolumeFreeSizeMBS(file), 0);

  // Outside fixture mode the stand-ins answer from the machine: ext4 is none of the three.
  EXPECT_EQ(FS_GetVolumeFormat(s1), "");
  EXPECT_EQ(FS_GetVolumeFormat(String(disk_)), "");
}

}  // namespace
