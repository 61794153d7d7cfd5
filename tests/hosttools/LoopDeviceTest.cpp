// A real partitioned disk image on a loop device: the namespace shows it as a
// whole disk with its partitions, every stand-in answers for it, and the
// boot-disc mount puts its volumes on line read-only.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "PartReaders.h"
#include "Support.h"
#include "hosttools/Namespace.h"
#include "hosttools/ReadOnlyMount.h"
#include "hosttools/Text.h"

using namespace hosttest;

namespace {

bool haveProgram(const std::string& name) { return RunShell("command -v " + name + " >/dev/null", {}).status == 0; }

class LoopDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (HostToolsDir().empty()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    if (geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
    if (!std::filesystem::exists("/dev/loop-control")) GTEST_SKIP() << "this machine has no loop devices";
    for (const char* program : {"losetup", "sfdisk", "mkfs.fat", "mcopy", "partx", "mkfs.ext4"})
      if (!haveProgram(program)) GTEST_SKIP() << program << " is not installed";

    // 16 MiB, DOS label: an 8 MiB FAT16 partition and a 7 MiB ext4 one, each holding one file.
    const std::string image = temp_.path() + "disk.img", fat = temp_.path() + "fat.img", ext = temp_.path() + "ext.img";
    const std::string files = temp_.path() + "files/";
    std::filesystem::create_directories(files);
    std::ofstream(files + "HELLO.TXT") << "found me";
    std::string build =
        "set -e; truncate -s 16M " + ShellWord(image) + "; printf 'label: dos\\n1M,8M,6\\n,,83\\n' | sfdisk -q " +
        ShellWord(image) + "; mkfs.fat -F 16 -s 1 -n LQTEST -C " + ShellWord(fat) + " 8192 >/dev/null" + "; mcopy -i " +
        ShellWord(fat) + " " + ShellWord(files + "HELLO.TXT") + " ::HELLO.TXT" + "; mkfs.ext4 -q -F -L LQLINUX -d " +
        ShellWord(files) + " " + ShellWord(ext) + " 7M" + "; dd if=" + ShellWord(fat) + " of=" + ShellWord(image) +
        " bs=1M seek=1 conv=notrunc status=none" + "; dd if=" + ShellWord(ext) + " of=" + ShellWord(image) +
        " bs=1M seek=9 conv=notrunc status=none";
    ASSERT_EQ(RunShell(build, {}).status, 0);
    ShellResult attached = RunShell("losetup -f --show -P " + ShellWord(image), {});
    loop_ = base::Trim(attached.out);
    if (attached.status != 0 || loop_.empty()) GTEST_SKIP() << "no free loop device";
    // Some kernels leave the partitions to be added by hand.
    if (!std::filesystem::exists(loop_ + "p1")) RunShell("partx -a " + ShellWord(loop_) + " 2>/dev/null", {});
    for (int i = 0; i < 50 && !std::filesystem::exists(loop_ + "p2"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(loop_ + "p2")) << "the kernel shows no partitions of " << loop_;

    devdir_ = temp_.path() + "dev/";
    media_ = temp_.path() + "media";
    std::ofstream(temp_.path() + "settings.ini") << "RemovableMediaFolder=" << media_ << "\n";
    hosttools::NamespaceSync sync(devdir_);
    ASSERT_TRUE(sync.Reset());
    sync.Sync();
    for (const hosttools::NamespaceEntry& entry : hosttools::ReadNamespace(devdir_))
      if (entry.target == loop_) disk_ = entry.bsdName;
  }

  void TearDown() override {
    // Always leave the machine as it was, whatever failed.
    std::error_code ignored;
    if (!media_.empty() && std::filesystem::exists(media_, ignored))
      for (const auto& entry : std::filesystem::directory_iterator(media_, ignored))
        umount2(entry.path().c_str(), MNT_DETACH);
    if (!loop_.empty()) RunShell("losetup -d " + ShellWord(loop_), {});
  }

  ShellResult run(const std::string& commandLine) {
    return RunShell(commandLine, {{"LQ_DEVICE_DIR", devdir_}, {"LQ_SETTINGS_FILE", temp_.path() + "settings.ini"}});
  }

  TempFolder temp_;
  std::string loop_, devdir_, media_, disk_;
};

TEST_F(LoopDevice, NamespaceAndEveryStandInDescribeTheAttachedImage) {
  ASSERT_FALSE(disk_.empty()) << loop_ << " has no entry in the namespace";
  EXPECT_EQ(hosttools::ReadLink(devdir_ + disk_ + "s1"), loop_ + "p1");
  EXPECT_EQ(hosttools::ReadLink(devdir_ + "r" + disk_ + "s2"), loop_ + "p2");
  std::string raw = run("ls " + devdir_ + "rdisk*").out;
  EXPECT_NE(raw.find(devdir_ + "r" + disk_ + "s1\n"), std::string::npos) << raw;

  std::map<std::string, Record> records = ReadRegistryDump(run(kRegistryDump).out);
  Record& whole = records[disk_];
  EXPECT_EQ(whole["Size"], "16777216");
  EXPECT_EQ(whole["Whole"], "Yes");
  EXPECT_EQ(whole["Leaf"], "No");
  EXPECT_EQ(whole["Content"], "FDisk_partition_scheme");
  EXPECT_EQ(whole["IOMediaIcon"], "External.icns");
  Record& fat = records[disk_ + "s1"];
  EXPECT_EQ(fat["Size"], "8388608");
  EXPECT_EQ(fat["Base"], "1048576");
  EXPECT_EQ(fat["Content Hint"], "DOS_FAT_16");
  EXPECT_EQ(fat["Leaf"], "Yes");
  EXPECT_EQ(fat["Preferred Block Size"], "512");
  EXPECT_EQ(records[disk_ + "s2"]["Content Hint"], "Linux");

  // The drive is named by its image file and the node losetup printed.
  EXPECT_EQ(ReadRegistryName(run(RegistryNameCommand(disk_)).out), "disk.img (" + loop_ + ") Media");
  auto runner = [this](const std::string& line) { return run(line); };
  EXPECT_EQ(VolumeFormat(disk_ + "s1", runner), "msdos");
  EXPECT_EQ(VolumeFormat(disk_, runner), "");
  EXPECT_NE(run(FileSystemCommand(disk_ + "s1")).out.find("MS-DOS FAT16"), std::string::npos);
  EXPECT_NE(run("disktool -g " + disk_ + "s1").out.find("not mounted"), std::string::npos);
}

bool kernelMounts(const std::string& type) {
  std::ifstream known("/proc/filesystems");
  for (std::string line; std::getline(known, line);)
    if (base::Trim(std::string_view(line).substr(line.find('\t') + 1)) == type) return true;
  return false;
}

TEST_F(LoopDevice, BootDiscMountIsReadOnlyAndShowsInMountAndDf) {
  ASSERT_FALSE(disk_.empty());
  if (!kernelMounts("ext4")) GTEST_SKIP() << "this kernel cannot mount ext4";
  std::string said = run("disktool -m " + disk_).out;
  std::string ext = media_ + "/LQLINUX", fat = media_ + "/LQTEST";
  EXPECT_NE(said.find(disk_ + "s2 mounted read-only at " + ext), std::string::npos) << said;
  if (kernelMounts("vfat"))
    EXPECT_NE(said.find(disk_ + "s1 mounted read-only at " + fat), std::string::npos) << said;
  else  // the system cannot: nothing is done, and the tool says so
    EXPECT_NE(said.find(disk_ + "s1 was not mounted (vfat: "), std::string::npos) << said;

  std::string lines = run("mount").out;
  EXPECT_EQ(ReadMountPoint(lines, devdir_ + disk_ + "s2"), ext) << lines;
  EXPECT_NE(lines.find(devdir_ + disk_ + "s2 on " + ext + " (ext4, local, read-only, nodev, noexec, nosuid)"),
            std::string::npos)
      << lines;

  std::ifstream file(ext + "/HELLO.TXT");
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "found me");
  EXPECT_FALSE(std::ofstream(ext + "/NEW.TXT").is_open()) << "the volume must not be writable";

  std::vector<std::string> fields = ReadDfFields(run("df " + ShellWord(ext)).out);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_GT(std::stoull(fields[1]), 0u) << "available blocks";
  EXPECT_EQ(fields[2].back(), '%');
  EXPECT_NE(run("disktool -m " + disk_).out.find(disk_ + "s2 is already mounted at " + ext), std::string::npos);
  EXPECT_NE(run("disktool -g " + disk_ + "s2").out.find("reports no text encoding"), std::string::npos);
}

// The folder made for a volume is mounted on as the very folder that was
// made and checked: a link put in its place just before the mount (by
// whoever may write to the media folder) does not send the volume elsewhere.
TEST_F(LoopDevice, MountLandsOnTheFolderItMadeEvenIfALinkTakesItsPlace) {
  ASSERT_FALSE(disk_.empty());
  if (!kernelMounts("ext4")) GTEST_SKIP() << "this kernel cannot mount ext4";
  hosttools::HostState state;
  state.deviceDirectory = devdir_;
  hosttools::Device volume;
  volume.bsdName = disk_ + "s2";
  volume.unit = 99;
  volume.partition = 2;
  volume.node = loop_ + "p2";
  volume.fsType = "ext4";
  volume.fsLabel = "LQLINUX";
  state.devices.push_back(volume);
  const std::string decoy = temp_.path() + "decoy", made = media_ + "/LQLINUX";
  std::filesystem::create_directories(decoy);
  hosttools::SetBeforeMountHook([&](const std::string& folder) {
    std::filesystem::rename(folder, made + ".moved");
    std::filesystem::create_directory_symlink(decoy, folder);
  });
  std::string out, err;
  hosttools::MountReadOnly(state, volume.bsdName, media_, out, err);
  hosttools::SetBeforeMountHook(nullptr);
  EXPECT_FALSE(std::filesystem::exists(decoy + "/HELLO.TXT")) << "the volume went through the link";
  EXPECT_TRUE(std::filesystem::exists(made + ".moved/HELLO.TXT")) << out << err;
  umount2((made + ".moved").c_str(), MNT_DETACH);
  umount2(decoy.c_str(), MNT_DETACH);
}

}  // namespace
