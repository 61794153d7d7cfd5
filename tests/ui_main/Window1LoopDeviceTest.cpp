// The main window on this machine's real devices: a partitioned image
// attached as a loop device shows in the popup with its partitions, and its
// rows go once it is detached; other loop devices coming and going meanwhile
// do not hold the list up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "MainWindowFixture.h"
#include "core/GlobalState.h"
#include "platform/DeviceNamespace.h"
#include "platform/Settings.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/LoopDevice.h"

namespace {

// Runs a command line; its output, or nullopt when it failed.
std::optional<QString> RunLine(const QString& commandLine) {
  QProcess process;
  process.start("bash", {"-c", commandLine});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Why this machine cannot run a loop-device test, or "".
std::string WhyNoLoopDevices() {
  if (geteuid() != 0) return "attaching a loop device needs root";
  if (!QFile::exists("/dev/loop-control")) return "this machine has no loop devices";
  for (const char* program : {"losetup", "sfdisk", "partx"})
    if (!RunLine(QString("command -v ") + program)) return std::string(program) + " is not installed";
  return "";
}

// 16 MiB with a DOS label: 8 MiB from 1 MiB, then the rest.
bool MakePartitionedImage(const QString& image) {
  return RunLine("truncate -s 16M '" + image + "' && printf 'label: dos\\n1M,8M,6\\n,,83\\n' | sfdisk -q '" + image +
                 "'")
      .has_value();
}

bool PopupShows(Window1& window, const std::string& prefix) {
  auto popup = window.Get<PopupMenu>("PopupMenu1", 2);
  for (int row = 0; row < popup->ListCount(); ++row)
    if (popup->List(row).toStdString().rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

TEST_F(MainWindowTest, ALoopDeviceComesAndGoesInThePopup) {
  if (const std::string why = WhyNoLoopDevices(); !why.empty()) GTEST_SKIP() << why;

  QTemporaryDir folder;
  const QString image = folder.filePath("disk.img");
  ASSERT_TRUE(MakePartitionedImage(image));
  const auto attached = RunLine("losetup -f --show -P '" + image + "'");
  if (!attached || attached->isEmpty()) GTEST_SKIP() << "no free loop device";
  const QString loop = *attached;
  struct Detach {
    QString loop;
    ~Detach() {
      if (!loop.isEmpty()) RunLine("losetup -d " + loop);
    }
  } detach{loop};
  if (!QFile::exists(loop + "p1")) RunLine("partx -a " + loop);
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(loop + "p2"); }))
      << "the kernel shows no partitions of " << loop.toStdString();

  // The machine as it is, in a device folder of the test's own.
  qunsetenv("LQ_HOSTTOOLS_FIXTURE");
  const String devices = String::FromQString(folder.filePath("dev/"));
  Settings::Override("DeviceDirectory", devices);
  DeviceNamespace space(devices);
  space.Start();
  const std::string disk = DeviceNamespace::BsdNameOfNode(String::FromQString(loop), devices).toStdString();
  ASSERT_FALSE(disk.empty()) << "the device folder has no entry for " << loop.toStdString();

  gKestrelmoorGlobals1::gApplication_IsFront = true;
  Window1& window = Open();
  window._FileRescan_Action();
  ASSERT_TRUE(WaitFor(
      [&] {
        return PopupShows(window, " /dev/" + disk + " ") && PopupShows(window, " /dev/" + disk + "s1 8.0 MB") &&
               PopupShows(window, " /dev/" + disk + "s2 7.0 MB");
      },
      120000))
      << "the popup never listed " << disk;

  ASSERT_TRUE(RunLine("losetup -d " + loop));
  detach.loop.clear();
  // The poller notices at its next tick and the next build drops the rows.
  EXPECT_TRUE(WaitFor([&] { return !PopupShows(window, " /dev/" + disk); }, 120000))
      << "the rows of " << disk << " stayed";
  space.Stop();
}

// Other programs attach and detach loop devices all the time while the list
// is built (a device may go between being listed and being read): the build
// skips what went and still lists the device that stays, with its partitions.
TEST_F(MainWindowTest, ThePopupFillsWhileOtherLoopDevicesComeAndGo) {
  if (const std::string why = WhyNoLoopDevices(); !why.empty()) GTEST_SKIP() << why;
  QTemporaryDir folder;
  const QString image = folder.filePath("disk.img");
  ASSERT_TRUE(MakePartitionedImage(image));
  testsupport::LoopDevice stays(image.toStdString());
  if (!stays.attached()) GTEST_SKIP() << stays.error();
  ASSERT_TRUE(stays.WaitForPartition(2)) << "the kernel shows no partitions of " << stays.path();
  const QString passing = folder.filePath("passing.img");
  ASSERT_TRUE(MakePartitionedImage(passing));

  // Two devices at a time come and go on a thread of their own, so that
  // they also go while a stand-in tool is reading them.
  std::atomic<bool> stop = false;
  std::atomic<int> cycles = 0;
  std::thread churn([&] {
    while (!stop) {
      testsupport::LoopDevice first(passing.toStdString()), second(passing.toStdString());
      if (!first.attached() && !second.attached()) break;
      ++cycles;
      // Long enough to be listed, short enough to go mid-build.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  struct Join {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Join() {
      stop = true;
      thread.join();
    }
  } join{stop, churn};
  ASSERT_TRUE(WaitFor([&] { return cycles > 0; })) << "no loop device could be attached and detached";

  qunsetenv("LQ_HOSTTOOLS_FIXTURE");
  const String devices = String::FromQString(folder.filePath("dev/"));
  Settings::Override("DeviceDirectory", devices);
  DeviceNamespace space(devices);
  space.Start();
  const std::string disk = DeviceNamespace::BsdNameOfNode(String(stays.path()), devices).toStdString();
  ASSERT_FALSE(disk.empty()) << "the device folder has no entry for " << stays.path();

  gKestrelmoorGlobals1::gApplication_IsFront = true;
  Window1& window = Open();
  window._FileRescan_Action();
  const int cyclesAtStart = cycles;
  EXPECT_TRUE(WaitFor(
      [&] {
        return PopupShows(window, " /dev/" + disk + " ") && PopupShows(window, " /dev/" + disk + "s1 8.0 MB") &&
               PopupShows(window, " /dev/" + disk + "s2 7.0 MB");
      },
      120000))
      << "the popup never listed " << disk;
  EXPECT_GT(cycles, cyclesAtStart) << "nothing came or went during the build";
  EXPECT_TRUE(quits_.empty());
  space.Stop();
}
