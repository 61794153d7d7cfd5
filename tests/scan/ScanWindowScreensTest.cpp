// The scan window on an X server, opened the way a user opens it: the main
// window lists a loop device holding a FAT partition, the partition is chosen
// and explored, and the scan window that comes up is photographed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "FatStick.h"
#include "ScanWindowSupport.h"
#include "core/GlobalState.h"
#include "devices/DriveFunctions.h"
#include "platform/DeviceNamespace.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/support/FakeSudo.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/QtApplication.h"
#include "tests/support/LoopDisk.h"
#include "tests/support/TempFolder.h"
#include "ui/main/CanvasButton.h"
#include "ui/main/Window1.h"

namespace {

using namespace gKestrelmoorGlobals1;

// Picks the scan window out of the open windows by its type, because the push that opens it hands
// nothing back. Null means none is open, which the caller asserts against.
TallowmereWindow* OpenScanWindow() {
  for (Window* window : Window::OpenWindows())
    if (auto* scan = dynamic_cast<TallowmereWindow*>(window)) return scan;
  return nullptr;
}

TEST(ScanWindowScreens, OpenedFromTheMainWindowForAFatPartitionOfALoopDevice) {
  testsupport::EnsureTestApplication();
  if (!OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  if (qEnvironmentVariableIsEmpty("LQ_HOSTTOOLS_DIR")) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
  const std::string unavailable = testsupport::LoopDiskUnavailable({"sfdisk", "mkfs.fat"});
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;

  // 16 MiB with a DOS label and one 8 MiB FAT16 partition from 1 MiB.
  testsupport::TempFolder temp("lq-scan-screens");
  scantest::SiblingStandIns siblings(temp.path());
  const std::string fat = temp / "fat.img";
  ASSERT_TRUE(testsupport::MakeFat16(fat, "SCANME"));
  scantest::FatStick stick(temp, fat);
  if (!stick.unavailable().empty()) GTEST_SKIP() << stick.unavailable();
  ASSERT_TRUE(stick.failure().empty()) << stick.failure();
  const String partition = stick.partition();

  // A fake sudo that knows the run's password, as a user's sudo would.
  const testsupport::FakeSudoOnPath fakeSudo(temp / "sudo", "Pw-scan-screens");
  gCDBuild = false;
  gSudo = "sudo ";
  gSudoKill = ";sudo -k";
  // Has to be the same text as the one given to FakeSudoOnPath above.
  gRootPass = "Pw-scan-screens";
  gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
  TestHooks::Reset();
  TestHooks::SetCloseUnansweredModals(true);
  Window1::SetQuitHandler([](int) {});

  auto main = Window::New<Window1>();
  main->Show();
  main->DriveArbiter_BuildDriveList();
  // The list fills while the event loop runs. The outcome is kept instead of asserted, so that a
  // timeout can print what was found.
  const bool listed = WaitFor(
      [&] { return std::find(main->drive2.begin(), main->drive2.end(), partition) != main->drive2.end(); }, 60000);
  // Records and rows are printed side by side: a partition among the records but not the rows was
  // detected and then left out of the menu.
  if (!listed) {
    std::string names;
    for (int i = 0; i <= gDriveFunctions::Drives().GetItemCount(); ++i)
      names += gDriveFunctions::Drives().GetItemByIndex(i)->name.toStdString() + " ";
    std::string rows;
    for (const String& name : main->drive2) rows += name.toStdString() + " ";
    FAIL() << partition << " not listed; records: " << names << "; rows: " << rows;
  }
  // A position in drive2 is also the menu's list index: with the partition third in drive2, row is
  // 2.
  const auto row = std::find(main->drive2.begin(), main->drive2.end(), partition) - main->drive2.begin();
  main->Get<PopupMenu>("PopupMenu1", 2)->SetListIndex(static_cast<int>(row));
  main->Get<gCanvasSubButton>("subbutton", 2)->Push();

  // Looked up without a wait, so the window has to be open by the time Push returns.
  TallowmereWindow* scan = OpenScanWindow();
  ASSERT_NE(scan, nullptr);
  // windowHandle() is null until the native window exists, hence the check before isExposed().
  ASSERT_TRUE(WaitFor([&] { return scan->windowHandle() && scan->windowHandle()->isExposed(); }));
  EXPECT_EQ(scan->thedevice, partition);
  // The volume format is read in the background, and the free-space choice tested next depends on
  // it.
  ASSERT_TRUE(WaitFor([&] { return scan->VolumeFormatKnown(); }));
  EXPECT_TRUE(scan->Get<RadioButton>("RadioButton1", 0)->Enabled());
  EXPECT_TRUE(scan->Get<RadioButton>("RadioButton1", 0)->Value());
  scan->raise();
  scan->activateWindow();
  Spin(600);
  const QPixmap shot = scan->grab();
  // grab() returns device pixels, so the widths agree at a device pixel ratio of 1.
  EXPECT_EQ(shot.width(), scan->width());
  EXPECT_TRUE(shot.save(ArtifactsDir() + "/scan-window.png"));

  scan->Close();
  gKestrelmoorGlobals1::gDoQuit = true;  // no quit question
  main->Close();
  // Gives the main window's shell up to 5 seconds to end before the flag and the quit handler are
  // put back.
  WaitFor([&] { return !main->Shell1.IsRunning(); }, 5000);
  gKestrelmoorGlobals1::gDoQuit = false;
  Window1::SetQuitHandler(nullptr);
  TestHooks::Reset();
  Settings::ClearOverrides();
}

}  // namespace
