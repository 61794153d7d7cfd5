// A real partitioned disk image on a loop device: a build lists the disk and
// its partitions with their sizes, a mounted partition gets its volume data,
// and once the device is detached the poller notices and the records go.
#include "Support.h"

#include <sys/mount.h>
#include <unistd.h>

#include <thread>

#include "devices/DriveArbiter.h"
#include "platform/DeviceNamespace.h"
#include "tests/support/LoopDisk.h"

using namespace devtest;

namespace {

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 100 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return done();
}

class LoopDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (HostToolsDir().empty()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    unsetenv("LQ_HOSTTOOLS_FIXTURE");
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
    gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
    gKestrelmoorGlobals1::gApplication_IsFront = true;

    disk_ = std::make_unique<testsupport::TwoVolumeDisk>(temp_.path(), "LQDEVICES");
    if (!disk_->unavailable().empty()) GTEST_SKIP() << disk_->unavailable();
    ASSERT_TRUE(disk_->failure().empty()) << disk_->failure();
    loop_ = disk_->loop().path();

    folder_ = temp_.path() + "dev/";
    Settings::Override("DeviceDirectory", String(folder_));
    space_ = std::make_unique<DeviceNamespace>(String(folder_));
    space_->Start();
    space_->Refresh();
    diskName_ = DeviceNamespace::BsdNameOfNode(String(loop_), String(folder_)).toStdString();
    ASSERT_FALSE(diskName_.empty()) << "the device directory has no entry for " << loop_;
  }

  void TearDown() override {
    // Leave the machine as it was, whatever failed.
    if (!mountPoint_.empty()) umount2(mountPoint_.c_str(), MNT_DETACH);
    disk_.reset();
    if (space_) space_->Stop();
    space_.reset();
    Settings::ClearOverrides();
    TestHooks::Reset();
  }

  void detach() {
    if (!mountPoint_.empty()) umount2(mountPoint_.c_str(), MNT_DETACH);
    mountPoint_.clear();
    disk_->loop().Detach();
    ASSERT_TRUE(waitFor([&] {
      space_->Refresh();
      return DeviceNamespace::BsdNameOfNode(String(loop_), String(folder_)).empty();
    })) << "the device directory still lists "
        << loop_;
  }

  TempFolder temp_;
  std::unique_ptr<testsupport::TwoVolumeDisk> disk_;
  std::unique_ptr<DeviceNamespace> space_;
  std::string loop_, folder_, diskName_, mountPoint_;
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

  const std::string p1 = diskName_ + "s1", p2 = diskName_ + "s2";
  EXPECT_EQ(Key(diskName_, "Size"), "16777216");
  EXPECT_EQ(Key(p1, "Size"), "8388608");
  EXPECT_EQ(Key(p2, "Size"), "7340032");
  EXPECT_EQ(Key(diskName_, "Whole"), "Yes");
  EXPECT_EQ(Key(p1, "Whole"), "No");
  EXPECT_EQ(Key(p1, "Preferred Block Size"), "512");
  EXPECT_EQ(Key(p1, "Mounted"), "false");
  EXPECT_EQ(Key(p1, "Drive Title"), Key(diskName_, "Drive Title")) << "a partition carries its disk's title";
  std::vector<std::string> names = DriveNames();
  auto at = std::find(names.begin(), names.end(), diskName_);
  ASSERT_NE(at, names.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 3), (std::vector<std::string>{diskName_, p1, p2}));

  detach();
  // The next regular tick (three seconds on) sees the nodes gone and asks
  // for a build, which drops the records. Other programs of a test run attach
  // and detach devices too, so a build asked for by them may still be running
  // with the old listing: the count is not exact, and the wait allows for that
  // build and one more.
  ASSERT_TRUE(WaitFor(
      [&] {
        return builds >= 2 && builder.State() == Thread::kNotRunning &&
               gDriveFunctions::Drives().GetItem(String(diskName_)) == nullptr;
      },
      2 * kBuildLimitMs))
      << "the poller did not notice the detached device";
  for (const std::string& name : {diskName_, p1, p2})
    EXPECT_EQ(gDriveFunctions::Drives().GetItem(String(name)), nullptr) << name;
}

TEST_F(LoopDevice, MountedPartitionGetsItsVolumeData) {
  mountPoint_ = temp_.path() + "LQLINUX";
  std::filesystem::create_directories(mountPoint_);
  const std::string node = loop_ + "p2";
  if (!disk_->hasExt4()) GTEST_SKIP() << "mkfs.ext4 is not installed";
  if (mount(node.c_str(), mountPoint_.c_str(), "ext4", 0, nullptr) != 0) {
    mountPoint_.clear();
    GTEST_SKIP() << "this kernel does not mount ext4 here: " << strerror(errno);
  }
  RecordingBuilder builder;
  ASSERT_TRUE(builder.Build());
  const std::string p2 = diskName_ + "s2";
  EXPECT_EQ(Key(p2, "Mounted"), "true");
  EXPECT_EQ(Key(p2, "Writable"), "Yes");
  EXPECT_EQ(Key(diskName_ + "s1", "Mounted"), "false");
  EXPECT_FALSE(Key(p2, "DisplayName").empty());
  EXPECT_GT(String(Key(p2, "Available")).toUInt64(), 3000000u) << "most of 7 MiB is free";
  EXPECT_TRUE(String(Key(p2, "Percentage")).endsWith("%")) << Key(p2, "Percentage");
  EXPECT_TRUE(gDriveFunctions::Str_NoteDevice(String(diskName_)).startsWith(String(Key(p2, "DisplayName"))))
      << "the disk's description names its volume";
}

}  // namespace
