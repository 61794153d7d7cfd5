// The application side of the namespace: started once, it follows the kernel
// by itself from the event loop, stays away from fixtures and from /dev, and
// maps device nodes to BSD names for the rest of the platform layer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "FakeSysfs.h"
#include "Support.h"
#include "hosttools/Environment.h"
#include "platform/DeviceNamespace.h"

using namespace hosttest;

namespace {

class DeviceNamespaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_hosttools";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  // Runs the event loop until done() or the time is up.
  template <typename Done>
  bool waitFor(Done done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
  }

  TempFolder temp_;
  FakeSysfs sys_{temp_.path()};
  std::string folder_ = temp_.path() + "dev-namespace/";
};

TEST_F(DeviceNamespaceTest, FollowsTheKernelFromTheEventLoop) {
  sys_.AddDisk("sda", 2048, "1");  // the kernel's disk sequence numbers name the disks
  DeviceNamespace space(String(folder_), String(sys_.sys()), String(sys_.dev()));
  int changes = 0;
  QObject::connect(&space, &DeviceNamespace::Changed, [&] { ++changes; });
  space.Start();
  ASSERT_TRUE(space.IsRunning());
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ + "rdisk1"));
  EXPECT_EQ(changes, 1);

  sys_.AddDisk("sdb", 2048, "2");
  sys_.AddPartition("sdb", "sdb1", 1, 1024);
  EXPECT_TRUE(waitFor([&] { return std::filesystem::is_symlink(folder_ + "disk2s1"); }, 3000))
      << "a new disk shows up without anybody asking";
  EXPECT_EQ(changes, 2);

  EXPECT_EQ(DeviceNamespace::BsdNameOfNode(String(sys_.dev() + "sdb1"), String(folder_)), String("disk2s1"));
  EXPECT_EQ(DeviceNamespace::BsdNameOfNode(String(sys_.dev() + "sdc"), String(folder_)), String(""));
  EXPECT_EQ(DeviceNamespace::NodeOfBsdName(String(" disk1 "), String(folder_)), String(sys_.dev() + "sda"));
  EXPECT_EQ(DeviceNamespace::NodeOfBsdName(String("disk9"), String(folder_)), String(""));

  space.Stop();
  sys_.Remove("sda");
  EXPECT_TRUE(space.Refresh()) << "an explicit refresh still works when stopped";
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ + "disk1"));
}

TEST_F(DeviceNamespaceTest, LeavesAFixtureFolderAlone) {
  std::filesystem::create_directories(folder_);
  FakeSysfs::Write(folder_ + "disk5", "");  // a fixture's entry
  sys_.AddDisk("sda", 2048, "1");
  setenv(hosttools::kFixtureVariable, temp_.path().c_str(), 1);
  DeviceNamespace space(String(folder_), String(sys_.sys()), String(sys_.dev()));
  space.Start();
  unsetenv(hosttools::kFixtureVariable);
  EXPECT_FALSE(space.IsRunning());
  EXPECT_TRUE(std::filesystem::exists(folder_ + "disk5"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "disk0"));
}

TEST_F(DeviceNamespaceTest, NeverManagesTheSystemsDev) {
  // The older platform's value of the setting must not make us rewrite /dev.
  std::string alias = temp_.path() + "devalias";
  std::filesystem::create_directory_symlink("/dev", alias);
  DeviceNamespace space(String(alias + "/"), String(sys_.sys()), String(sys_.dev()));
  sys_.AddDisk("sda", 2048, "1");
  space.Start();
  EXPECT_FALSE(space.IsRunning());
  EXPECT_FALSE(space.Refresh());
  EXPECT_FALSE(std::filesystem::exists("/dev/rdisk0"));
}

}  // namespace
