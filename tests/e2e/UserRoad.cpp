// The road in normal mode, as an ordinary account: started by the end-to-end
// test (RecoveryRoadTest.cpp) through runuser, never by ctest. The account
// may use sudo with its password, which this program reads from its standard
// input and types once into the password dialog; the application then scans
// the free space of the FAT32 partition byte by byte through the real sudo.
//   LQ_E2E_DEVICE   the loop device's node (its partition 1 is the FAT32 one)
//   LQ_E2E_RECORDS  where to write "<start> <length>" of each record found
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "core/GlobalState.h"
#include "platform/gui/TestHooks.h"
#include "scan/TallowmereWindow.h"
#include "shell/AuthenticateWindow.h"
#include "tests/e2e/RoadSteps.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(UserRoad, FreeSpaceScanThroughSudoAfterThePasswordIsTypedOnce) {
  const char* node = std::getenv("LQ_E2E_DEVICE");
  const char* recordsPath = std::getenv("LQ_E2E_RECORDS");
  ASSERT_TRUE(node && recordsPath) << "run by the end-to-end test only";
  std::string password;
  ASSERT_TRUE(std::getline(std::cin, password)) << "no password on the standard input";
  ASSERT_NE(geteuid(), 0u) << "this road is the one of an ordinary account";
  ASSERT_TRUE(testsupport::AdoptOrphans());

  testsupport::TempFolder temp("lq-e2e-user");
  e2e::SetShotPrefix("e2e-user-");
  e2e::PrepareFreshRun(temp.path());
  // The application's log into a file of the account's, read on a failure
  // (and searched for the password afterwards).
  const std::string logPath = std::string(std::getenv("HOME")) + "/lanternquay-log.txt";
  gKestrelmoorGlobals1::gLogToScreen = false;
  gKestrelmoorGlobals1::logfilestream = FolderItem(String(logPath));

  // The start asks for the administrator password; it is typed once.
  String dialogTitle;
  TestHooks::AnswerNextModalOf<gAuthenticateWindow>([&](gAuthenticateWindow& dialog) {
    dialogTitle = dialog.Title();
    Ref<PushButton> ok = dialog.Get<PushButton>("pb", 1);
    if (!WaitFor([&] { return dialog.IsClosed() || ok->Enabled(); })) {
      ADD_FAILURE() << "the password dialog never took input";
      dialog.Close();
      return;
    }
    dialog.Get<TextField>("efield", 1)->SetText(String(password));
    e2e::Shot(dialog, "00-password-typed");
    e2e::ScreenShot("00-password-screen");
    ok->Push();
  });

  const std::string fatNode = std::string(node) + "p1";
  e2e::RunApplication([&] {
    EXPECT_FALSE(gKestrelmoorGlobals1::gCDBuild) << "sudo is there: normal mode";
    const String disk = e2e::BsdName(node), fat = e2e::BsdName(fatNode);
    ASSERT_FALSE(disk.empty() || fat.empty()) << "the device folder does not name " << node;
    ASSERT_TRUE(e2e::MainWindowLists({disk, fat}))
        << "the main window does not list " << disk << " and " << fat << "; it lists: " << e2e::ListedDevices();
    TallowmereWindow* window = e2e::Explore(fat, "01-main-window-fat32-chosen");
    ASSERT_NE(window, nullptr);
    e2e::Scan(*window, /*entireDevice=*/false, /*byteByByte=*/true, "02-free-space-scan");
    if (::testing::Test::HasFatalFailure()) return;
    window->ListBox1()->SetExpanded(window->TypeRow("PNG Image"), true);
    Spin(300);
    e2e::Shot(*window, "03-results");
    std::ofstream out(recordsPath);
    for (RecordId id : window->Files()) out << window->Files().Start(id) << " " << window->Files().Length(id) << "\n";
  });

  if (::testing::Test::HasFailure()) std::cerr << "The application's log:\n" << testsupport::ReadFile(logPath);
  const auto titles = TestHooks::ModalTitles();
  EXPECT_FALSE(dialogTitle.empty()) << "the password dialog never showed";
  EXPECT_EQ(std::count(titles.begin(), titles.end(), dialogTitle), 1) << "the password was asked for more than once";
  e2e::EndRun();
}

}  // namespace
