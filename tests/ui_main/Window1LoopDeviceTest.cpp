// The main window on this machine's real devices: a partitioned image
// attached as a loop device shows in the popup with its partitions, and its
// rows go once it is detached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include "MainWindowFixture.h"
#include "core/GlobalState.h"
#include "platform/DeviceNamespace.h"
#include "platform/Settings.h"
#include "tests/support/EventLoopWait.h"

namespace {

// Runs a command line; its output, or nullopt when it failed.
std::optional<QString> RunLine(const QString& commandLine) {
  QProcess process;
  process.start("bash", {"-c", commandLine});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool PopupShows(Window1& window, const std::string& prefix) {
  auto popup = window.Get<PopupMenu>("PopupMenu1", 2);
  for (int row = 0; row < popup->ListCount(); ++row)
    if (popup->List(row).toStdString().rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

TEST_F(MainWindowTest, ALoopDeviceComesAndGoesInThePopup) {
  if (geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
  if (!QFile::exists("/dev/loop-control")) GTEST_SKIP() << "this machine has no loop devices";
  for (const char* program : {"losetup", "sfdisk", "partx"})
    if (!RunLine(QString("command -v ") + program)) GTEST_SKIP() << program << " is not installed";

  // 16 MiB with a DOS label: 8 MiB from 1 MiB, then the rest.
  QTemporaryDir folder;
  const QString image = folder.filePath("disk.img");
  ASSERT_TRUE(RunLine("truncate -s 16M '" + image + "' && printf 'label: dos\\n1M,8M,6\\n,,83\\n' | sfdisk -q '" +
                      image + "'"));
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
        return PopupShows(window, " /dev/" + disk + " ") && PopupShows(window, " /dev/" + disk + "s1 8.4 MB") &&
               PopupShows(window, " /dev/" + disk + "s2 7.3 MB");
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
