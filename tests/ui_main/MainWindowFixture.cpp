/*
 * Gives main window tests a known starting state and takes it down again. SetUp resets the
 * globals, puts recorders in place of the scan window opener and the quit handler, and writes a
 * default machine of made-up devices; a test may replace the machine or switch mode before it
 * calls Open. The call lists are read back from log files.
 */
#include "MainWindowFixture.h"

#include <QDir>
#include <QFile>

#include "core/GlobalState.h"
#include "devices/DriveFunctions.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/EventLoopWait.h"
#include "ui/main/ScanWindowOpener.h"

using namespace gKestrelmoorGlobals1;

namespace {

// A file that cannot be opened gives an empty list, so a missing log reads as no calls.
std::vector<std::string> Lines(const QString& path) {
  std::vector<std::string> lines;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (!line.isEmpty()) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace

void MainWindowTest::SetUp() {
  if (qEnvironmentVariableIsEmpty("LQ_HOSTTOOLS_DIR")) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
  ASSERT_TRUE(folder_.isValid());
  fakeSudo_.emplace(folder_.filePath("sudo").toStdString(), kPassword);

  gCDBuild = false;
  gSudo = "sudo ";
  gSudoKill = ";sudo -k";
  gRootPass = kPassword;
  gDoQuit = false;
  gApplication_IsFront = false;
  gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
  gDriveFunctions::gDriveBuildDriveListInProgress = false;
  gDriveFunctions::gDriveOldDriveCount = gDriveFunctions::gDriveOldDeviceCount = 0;

  TestHooks::Reset();
  TestHooks::SetCloseUnansweredModals(true);
  TestHooks::RecordDesktopOpens(true);
  SetScanWindowOpener([this](const String& name) { opened_.push_back(name); });
  Window1::SetQuitHandler([this](int exitCode) { quits_.push_back(exitCode); });

  auto machine = Machine();
  machine.Add("disk0", {{"model", "Example Disk 500"}, {"size", "500107862016"}, {"table", "gpt"}})
      .Add("disk0s1", {{"size", "209715200"}, {"fs", "vfat"}})
      .Add("disk1", {{"model", "Flash Drive"}, {"icon", "Removable.icns"}, {"size", "8000000000"}});
  UseMachine(machine);
}

void MainWindowTest::TearDown() {
  gDoQuit = true;  // no quit question
  // A test that was skipped or never called Open has no window, yet TearDown still runs.
  if (window_) {
    window_->Close();
    WaitFor([&] { return !window_->Shell1.IsRunning(); }, 5000);
  }
  Spin(20);
  window_.reset();
  gDoQuit = false;
  // Both handlers capture this fixture and must be gone before it is destroyed.
  SetScanWindowOpener(nullptr);
  Window1::SetQuitHandler(nullptr);
  TestHooks::Reset();
  Settings::ClearOverrides();
  qunsetenv("LQ_HOSTTOOLS_FIXTURE");
  fakeSudo_.reset();
}

void MainWindowTest::UseMachine(hosttools::FixtureWriter& machine) {
  // Clears out devices left in that directory by an earlier machine, such as the default one from
  // SetUp, so they do not mix with the new ones.
  QDir(QString::fromStdString(machine.DeviceDirectory())).removeRecursively();
  ASSERT_TRUE(machine.Write());
  machineFolder_ = machine.Folder();
  qputenv("LQ_HOSTTOOLS_FIXTURE", QByteArray::fromStdString(machineFolder_));
  Settings::Override("DeviceDirectory", String(machine.DeviceDirectory()));
}

void MainWindowTest::UseBootDiscMode() {
  gCDBuild = true;
  // SetUp fills both strings, so this has to come after it.
  gSudo = gSudoKill = String();
}

Window1& MainWindowTest::Open() {
  window_ = Window::New<Window1>();
  window_->Show();
  return *window_;
}

std::vector<std::string> MainWindowTest::ToolCalls() const {
  // The name is appended without a slash, so machineFolder_ has to end in one.
  return Lines(QString::fromStdString(machineFolder_) + "calls.log");
}

std::vector<std::string> MainWindowTest::SudoCalls() const { return Lines(folder_.filePath("sudo/calls")); }
