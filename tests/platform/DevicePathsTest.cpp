/*
 * Checks how a disk name becomes a path in the device directory, and which of those paths resolve
 * to a real node for root. The fixture points the directory setting at a temporary folder, where
 * the tests place links to files, folders and devices. A refusal is an empty string in each case.
 */
#include "platform/DevicePaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/Settings.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using DevicePaths::Entry;

// A block device node that exists on this machine, or "" when /dev has none.
std::string SomeBlockDevice() {
  // With an error_code, a /dev that cannot be opened gives an empty loop instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev", error)) {
    struct stat st {};
    // stat follows links, so the path returned may itself be a link, which is why the test below
    // compares with its canonical form.
    if (stat(entry.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return entry.path().string();
  }
  return {};
}

class DevicePathsTest : public ::testing::Test {
 protected:
  // The override outlives the fixture object unless TearDown clears it, and would then name a
  // folder belonging to a finished test.
  void SetUp() override { Settings::Override("DeviceDirectory", String(folder_.path())); }
  void TearDown() override { Settings::ClearOverrides(); }
  std::string Link(const std::string& name, const std::string& target) {
    fs::create_symlink(target, folder_.path() + name);
    return folder_.path() + name;
  }
  testsupport::TempFolder folder_;
};

TEST_F(DevicePathsTest, ADeviceIsItsEntryInTheDeviceDirectory) {
  EXPECT_EQ(DevicePaths::DevicePath("disk1s2", Entry::Raw).toStdString(), folder_.path() + "rdisk1s2");
  EXPECT_EQ(DevicePaths::DevicePath("disk1s2", Entry::Plain).toStdString(), folder_.path() + "disk1s2");
  // An empty name, a slash, a blank, a semicolon and a leading dash each make the name unusable.
  for (const char* name : {"", "../disk1", "disk1/..", "disk 1", "disk1;ls", "-rf"})
    EXPECT_EQ(DevicePaths::DevicePath(name, Entry::Raw), "") << name;
}

TEST_F(DevicePathsTest, OnlyABlockDeviceUnderDevGoesToRoot) {
  std::ofstream(folder_.path() + "file") << "not a device";
  fs::create_directory(folder_.path() + "elsewhere");
  EXPECT_EQ(DevicePaths::ResolveForRoot(Link("rdisk7", folder_.path() + "file")), "");  // a file the user owns
  EXPECT_EQ(DevicePaths::ResolveForRoot(Link("rdisk8", "/dev/null")), "");              // no block device
  EXPECT_EQ(DevicePaths::ResolveForRoot(Link("rdisk9", folder_.path() + "missing")), "");
  EXPECT_EQ(DevicePaths::ResolveForRoot(Link("rdisk10", folder_.path() + "elsewhere")), "");
  EXPECT_EQ(DevicePaths::ResolveForRoot(""), "");
  EXPECT_EQ(DevicePaths::RootDevicePath("disk99", Entry::Raw), "");  // no entry at all

  // The refusals above need no real device, so they are checked before this point can skip the
  // test.
  const std::string device = SomeBlockDevice();
  if (device.empty()) GTEST_SKIP() << "/dev holds no block device here";
  // Through a chain of links the user owns, to the real node.
  const std::string hop = Link("hop", device);
  // Raw puts an "r" before the name, so "disk3" is looked up as rdisk3, then leads through hop to
  // the node.
  Link("rdisk3", hop);
  const std::string real = fs::canonical(device).string();
  EXPECT_EQ(DevicePaths::RootDevicePath("disk3", Entry::Raw).toStdString(), real);
  EXPECT_EQ(DevicePaths::ResolveForRoot(String(device)).toStdString(), real);
}

}  // namespace
