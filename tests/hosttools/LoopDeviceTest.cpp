// A real partitioned disk image on a loop device: the namespace shows it as a
// whole disk with its partitions, every stand-in answers for it, and the
// boot-disc mount puts its volumes on line read-only.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PartReaders.h"
#include "Support.h"
#include "hosttools/Namespace.h"
#include "hosttools/ReadOnlyMount.h"
#include "hosttools/Text.h"
#include "tests/support/LoopDisk.h"

using namespace hosttest;

namespace {

// Attaches a fresh image to a real loop device for each test and builds a namespace of the whole
// machine in a temporary folder. The tests then work on the one disk in it that leads to the loop
// device.
class LoopDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (HostToolsDir().empty()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";

    // An 8 MiB FAT16 partition and a 7 MiB ext4 one, each holding one file.
    const std::string files = temp_.path() + "files/";
    std::filesystem::create_directories(files);
    std::ofstream(files + "HELLO.TXT") << "found me";
    disk_ = std::make_unique<testsupport::TwoVolumeDisk>(temp_.path(), "LQTEST", files);
    // A machine that cannot provide loop devices skips the test, while a setup that was possible
    // but went wrong fails it. Without ext4 the second volume is missing, so that case is skipped
    // too.
    if (!disk_->unavailable().empty()) GTEST_SKIP() << disk_->unavailable();
    ASSERT_TRUE(disk_->failure().empty()) << disk_->failure();
    if (!disk_->hasExt4()) GTEST_SKIP() << "mkfs.ext4 is not installed";
    loop_ = disk_->loop().path();

    devdir_ = temp_.path() + "dev/";
    media_ = temp_.path() + "media";
    // The tools learn the media folder from this file, which run() names in the environment, so
    // their mounts land inside the temporary folder. The stream is closed at the end of the
    // statement, before a tool can read it.
    std::ofstream(temp_.path() + "settings.ini") << "RemovableMediaFolder=" << media_ << "\n";
    hosttools::NamespaceSync sync(devdir_);
    ASSERT_TRUE(sync.Reset());
    sync.Sync();
    // The number of the disk depends on what else the machine has, so the name is looked up by its
    // target. It stays empty when nothing leads to the loop device, which the tests check first.
    for (const hosttools::NamespaceEntry& entry : hosttools::ReadNamespace(devdir_))
      if (entry.target == loop_) diskName_ = entry.bsdName;
  }

  void TearDown() override {
    // Always leave the machine as it was, whatever failed.
    std::error_code ignored;
    // This also runs after a skip, when the media folder may have no name yet. Volumes are
    // detached before the loop device is released, since a mounted one would keep it busy, and a
    // folder with nothing mounted on it only makes the call fail.
    if (!media_.empty() && std::filesystem::exists(media_, ignored))
      for (const auto& entry : std::filesystem::directory_iterator(media_, ignored))
        umount2(entry.path().c_str(), MNT_DETACH);
    disk_.reset();
  }

  ShellResult run(const std::string& commandLine) {
    return RunShell(commandLine, {{"LQ_DEVICE_DIR", devdir_}, {"LQ_SETTINGS_FILE", temp_.path() + "settings.ini"}});
  }

  TempFolder temp_;
  std::unique_ptr<testsupport::TwoVolumeDisk> disk_;
  std::string loop_, devdir_, media_, diskName_;
};

TEST_F(LoopDevice, NamespaceAndEveryStandInDescribeTheAttachedImage) {
  ASSERT_FALSE(diskName_.empty()) << loop_ << " has no entry in the namespace";
  // The kernel puts a "p" before the partition number of a loop device, so loop0p1 would be the
  // target of a name ending in s1.
  EXPECT_EQ(hosttools::ReadLink(devdir_ + diskName_ + "s1"), loop_ + "p1");
  EXPECT_EQ(hosttools::ReadLink(devdir_ + "r" + diskName_ + "s2"), loop_ + "p2");
  std::string raw = run("ls " + devdir_ + "rdisk*").out;
  EXPECT_NE(raw.find(devdir_ + "r" + diskName_ + "s1\n"), std::string::npos) << raw;

  std::map<std::string, Record> records = ReadRegistryDump(run(kRegistryDump).out);
  Record& whole = records[diskName_];
  // The total is 16 MiB: 1 MiB ahead of the first partition, which is the Base checked below, then
  // 8 MiB of FAT16 and 7 MiB of ext4.
  EXPECT_EQ(whole["Size"], "16777216");
  EXPECT_EQ(whole["Whole"], "Yes");
  EXPECT_EQ(whole["Leaf"], "No");
  EXPECT_EQ(whole["Content"], "FDisk_partition_scheme");
  EXPECT_EQ(whole["IOMediaIcon"], "External.icns");
  Record& fat = records[diskName_ + "s1"];
  EXPECT_EQ(fat["Size"], "8388608");
  EXPECT_EQ(fat["Base"], "1048576");
  EXPECT_EQ(fat["Content Hint"], "DOS_FAT_16");
  EXPECT_EQ(fat["Leaf"], "Yes");
  EXPECT_EQ(fat["Preferred Block Size"], "512");
  EXPECT_EQ(records[diskName_ + "s2"]["Content Hint"], "Linux");

  // The drive is named by its image file and the node losetup printed.
  EXPECT_EQ(ReadRegistryName(run(RegistryNameCommand(diskName_)).out), "disk.img (" + loop_ + ") Media");
  auto runner = [this](const std::string& line) { return run(line); };
  EXPECT_EQ(VolumeFormat(diskName_ + "s1", runner), "msdos");
  EXPECT_EQ(VolumeFormat(diskName_, runner), "");
  EXPECT_NE(run(FileSystemCommand(diskName_ + "s1")).out.find("MS-DOS FAT16"), std::string::npos);
  EXPECT_NE(run("disktool -g " + diskName_ + "s1").out.find("not mounted"), std::string::npos);
}

// Lines in /proc/filesystems have a tab before the type, with "nodev" or nothing in front of it.
// Without a tab, npos plus one wraps to zero and the whole line is compared.
bool kernelMounts(const std::string& type) {
  std::ifstream known("/proc/filesystems");
  for (std::string line; std::getline(known, line);)
    if (base::Trim(std::string_view(line).substr(line.find('\t') + 1)) == type) return true;
  return false;
}

TEST_F(LoopDevice, BootDiscMountIsReadOnlyAndShowsInMountAndDf) {
  ASSERT_FALSE(diskName_.empty());
  if (!kernelMounts("ext4")) GTEST_SKIP() << "this kernel cannot mount ext4";
  // The whole disk is named, and the tool reports on each of its two partitions in turn.
  std::string said = run("disktool -m " + diskName_).out;
  std::string ext = media_ + "/LQLINUX", fat = media_ + "/LQTEST";
  EXPECT_NE(said.find(diskName_ + "s2 mounted read-only at " + ext), std::string::npos) << said;
  if (kernelMounts("vfat"))
    EXPECT_NE(said.find(diskName_ + "s1 mounted read-only at " + fat), std::string::npos) << said;
  else  // the system cannot: nothing is done, and the tool says so
    EXPECT_NE(said.find(diskName_ + "s1 was not mounted (vfat: "), std::string::npos) << said;

  std::string lines = run("mount").out;
  EXPECT_EQ(ReadMountPoint(lines, devdir_ + diskName_ + "s2"), ext) << lines;
  EXPECT_NE(lines.find(devdir_ + diskName_ + "s2 on " + ext + " (ext4, local, read-only, nodev, noexec, nosuid)"),
            std::string::npos)
      << lines;

  std::ifstream file(ext + "/HELLO.TXT");
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "found me");
  // Opening a new file has to fail even for root, whom permission bits would not stop, so this
  // tests the mount itself.
  EXPECT_FALSE(std::ofstream(ext + "/NEW.TXT").is_open()) << "the volume must not be writable";

  std::vector<std::string> fields = ReadDfFields(run("df " + ShellWord(ext)).out);
  // The fields are read by index below, so a short answer has to stop the test first.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_GT(std::stoull(fields[1]), 0u) << "available blocks";
  EXPECT_EQ(fields[2].back(), '%');
  // A second request has to notice the existing mount and must not stack another one on top.
  EXPECT_NE(run("disktool -m " + diskName_).out.find(diskName_ + "s2 is already mounted at " + ext), std::string::npos);
  EXPECT_NE(run("disktool -g " + diskName_ + "s2").out.find("reports no text encoding"), std::string::npos);
}

// The folder made for a volume is mounted on as the very folder that was
// made and checked: a link put in its place just before the mount (by
// whoever may write to the media folder) does not send the volume elsewhere.
TEST_F(LoopDevice, MountLandsOnTheFolderItMadeEvenIfALinkTakesItsPlace) {
  ASSERT_FALSE(diskName_.empty());
  if (!kernelMounts("ext4")) GTEST_SKIP() << "this kernel cannot mount ext4";
  // The state is filled in by hand and the mount is called in this process, because the hook set
  // below would not reach a tool started through the shell.
  hosttools::HostState state;
  state.deviceDirectory = devdir_;
  hosttools::Device volume;
  volume.bsdName = diskName_ + "s2";
  volume.unit = 99;
  volume.partition = 2;
  volume.node = loop_ + "p2";
  volume.fsType = "ext4";
  volume.fsLabel = "LQLINUX";
  state.devices.push_back(volume);
  const std::string decoy = temp_.path() + "decoy", made = media_ + "/LQLINUX";
  std::filesystem::create_directories(decoy);
  // The hook gets the folder just before the mount, moves it aside and puts a link to the decoy
  // under its name. A mount that went by path would follow the link, while one that holds on to
  // the folder lands on the moved one.
  hosttools::SetBeforeMountHook([&](const std::string& folder) {
    std::filesystem::rename(folder, made + ".moved");
    std::filesystem::create_directory_symlink(decoy, folder);
  });
  std::string out, err;
  hosttools::MountReadOnly(state, volume.bsdName, media_, out, err);
  // The hook refers to local variables of this test, so it has to be cleared before they are gone.
  hosttools::SetBeforeMountHook(nullptr);
  EXPECT_FALSE(std::filesystem::exists(decoy + "/HELLO.TXT")) << "the volume went through the link";
  EXPECT_TRUE(std::filesystem::exists(made + ".moved/HELLO.TXT")) << out << err;
  umount2((made + ".moved").c_str(), MNT_DETACH);
  // TearDown looks only inside the media folder, so a volume that ended up on the decoy has to be
  // detached here. In the expected case nothing is mounted there and the call just fails.
  umount2(decoy.c_str(), MNT_DETACH);
}

}  // namespace
