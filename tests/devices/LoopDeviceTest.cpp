// A real partitioned disk image on a loop device: a build lists the disk and
// its partitions with their sizes, a mounted partition gets its volume data,
// and once the device is detached the poller notices and the records go.
#include "Support.h"

#include <sys/mount.h>
#include <unistd.h>

#include <thread>

#include "devices/DriveArbiter.h"
#include "platform/DeviceNamespace.h"

using namespace devtest;

namespace {

std::string shellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

int run(const std::string& commandLine, std::string* output = nullptr) {
  FILE* pipe = popen(("(" + commandLine + ") 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 100 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return done();
}

class LoopDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (HostToolsDir().empty()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    if (geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
    if (!std::filesystem::exists("/dev/loop-control")) GTEST_SKIP() << "this machine has no loop devices";
    for (const char* program : {"losetup", "sfdisk", "mkfs.fat", "partx"})
      if (run(std::string("command -v ") + program + " >/dev/null") != 0)
        GTEST_SKIP() << program << " is not installed";
    unsetenv("LQ_HOSTTOOLS_FIXTURE");
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
    gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
    gKestrelmoorGlobals1::gApplication_IsFront = true;

    // 16 MiB with a DOS label: an 8 MiB FAT16 partition from 1 MiB, and the
    // remaining 7 MiB as ext4 where mkfs.ext4 is there (kernels here may
    // mount one and not the other).
    const std::string image = temp_.path() + "disk.img", fat = temp_.path() + "fat.img", ext = temp_.path() + "ext.img";
    ASSERT_EQ(
        run("set -e; truncate -s 16M " + shellWord(image) + "; printf 'label: dos\\n1M,8M,6\\n,,83\\n' | sfdisk -q " +
            shellWord(image) + "; mkfs.fat -F 16 -s 1 -n LQDEVICES -C " + shellWord(fat) + " 8192 >/dev/null" +
            "; dd if=" + shellWord(fat) + " of=" + shellWord(image) + " bs=1M seek=1 conv=notrunc status=none"),
        0);
    haveExt4_ = run("mkfs.ext4 -q -F -L LQLINUX " + shellWord(ext) + " 7M && dd if=" + shellWord(ext) +
                    " of=" + shellWord(image) + " bs=1M seek=9 conv=notrunc status=none") == 0;
    std::string attached;
    if (run("losetup -f --show -P " + shellWord(image), &attached) != 0 || attached.empty())
      GTEST_SKIP() << "no free loop device: " << attached;
    loop_ = attached.substr(0, attached.find('\n'));
    if (!std::filesystem::exists(loop_ + "p1")) run("partx -a " + shellWord(loop_));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(loop_ + "p2"); }))
        << "the kernel shows no partitions of " << loop_;

    folder_ = temp_.path() + "dev/";
    Settings::Override("DeviceDirectory", String(folder_));
    space_ = std::make_unique<DeviceNamespace>(String(folder_));
    space_->Start();
    space_->Refresh();
    disk_ = DeviceNamespace::BsdNameOfNode(String(loop_), String(folder_)).toStdString();
    ASSERT_FALSE(disk_.empty()) << "the device directory has no entry for " << loop_;
  }

  void TearDown() override {
    // Leave the machine as it was, whatever failed.
    if (!mountPoint_.empty()) umount2(mountPoint_.c_str(), MNT_DETACH);
    if (!loop_.empty()) run("losetup -d " + shellWord(loop_));
    if (space_) space_->Stop();
    space_.reset();
    Settings::ClearOverrides();
    TestHooks::Reset();
  }

  void detach() {
    if (!mountPoint_.empty()) umount2(mountPoint_.c_str(), MNT_DETACH);
    mountPoint_.clear();
    ASSERT_EQ(run("losetup -d " + shellWord(loop_)), 0);
    const std::string detached = loop_;
    loop_.clear();
    ASSERT_TRUE(waitFor([&] {
      space_->Refresh();
      return DeviceNamespace::BsdNameOfNode(String(detached), String(folder_)).empty();
    })) << "the device directory still lists "
        << detached;
  }

  TempFolder temp_;
  std::unique_ptr<DeviceNamespace> space_;
  std::string loop_, folder_, disk_, mountPoint_;
  bool haveExt4_ = false;
};

TEST_F(LoopDevice, BuildFindsTheDiskAndItsPartitionsUntilThePollerSeesThemGo) {
  RecordingBuilder builder;
  gDriveArbiter arbiter;
  int builds = 0;
  arbiter.BuildDriveList = [&] {
    ++builds;
    builder.Run();
  };
  gDriveFunctions::gDriveOldDriveCount = -1;
  arbiter.SetPeriod(1);
  ASSERT_TRUE(WaitFor([&] { return builds == 1 && builder.State() == Thread::kNotRunning; }, kBuildLimitMs));

  const std::string p1 = disk_ + "s1", p2 = disk_ + "s2";
  EXPECT_EQ(Key(disk_, "Size"), "16777216");
  EXPECT_EQ(Key(p1, "Size"), "8388608");
  EXPECT_EQ(Key(p2, "Size"), "7340032");
  EXPECT_EQ(Key(disk_, "Whole"), "Yes");
  EXPECT_EQ(Key(p1, "Whole"), "No");
  EXPECT_EQ(Key(p1, "Preferred Block Size"), "512");
  EXPECT_EQ(Key(p1, "Mounted"), "false");
  EXPECT_EQ(Key(p1, "Drive Title"), Key(disk_, "Drive Title")) << "a partition carries its disk's title";
  std::vector<std::string> names = DriveNames();
  auto at = std::find(names.begin(), names.end(), disk_);
  ASSERT_NE(at, names.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 3), (std::vector<std::string>{disk_, p1, p2}));

  detach();
  // The next regular tick (three seconds on) sees the nodes gone and asks
  // for a build, which drops the records. Other programs of a test run attach
  // and detach devices too, so a build asked for by them may still be running
  // with the old listing: the count is not exact, and the wait allows for that
  // build and one more.
  ASSERT_TRUE(WaitFor(
      [&] {
        return builds >= 2 && builder.State() == Thread::kNotRunning &&
               gDriveFunctions::Drives().GetItem(String(disk_)) == nullptr;
      },
      2 * kBuildLimitMs))
      << "the poller did not notice the detached device";
  for (const std::string& name : {disk_, p1, p2})
    EXPECT_EQ(gDriveFunctions::Drives().GetItem(String(name)), nullptr) << name;
}

TEST_F(LoopDevice, MountedPartitionGetsItsVolumeData) {
  mountPoint_ = temp_.path() + "LQLINUX";
  std::filesystem::create_directories(mountPoint_);
  const std::string node = loop_ + "p2";
  if (!haveExt4_) GTEST_SKIP() << "mkfs.ext4 is not installed";
  if (mount(node.c_str(), mountPoint_.c_str(), "ext4", 0, nullptr) != 0) {
    mountPoint_.clear();
    GTEST_SKIP() << "this kernel does not mount ext4 here: " << strerror(errno);
  }
  RecordingBuilder builder;
  ASSERT_TRUE(builder.Build());
  const std::string p2 = disk_ + "s2";
  EXPECT_EQ(Key(p2, "Mounted"), "true");
  EXPECT_EQ(Key(p2, "Writable"), "Yes");
  EXPECT_EQ(Key(disk_ + "s1", "Mounted"), "false");
  EXPECT_FALSE(Key(p2, "DisplayName").empty());
  EXPECT_GT(String(Key(p2, "Available")).toUInt64(), 3000000u) << "most of 7 MiB is free";
  EXPECT_TRUE(String(Key(p2, "Percentage")).endsWith("%")) << Key(p2, "Percentage");
  EXPECT_TRUE(gDriveFunctions::Str_NoteDevice(String(disk_)).startsWith(String(Key(p2, "DisplayName"))))
      << "the disk's description names its volume";
}

}  // namespace
