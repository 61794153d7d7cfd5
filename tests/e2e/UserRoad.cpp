// The road in normal mode, as an ordinary account: started by the end-to-end
// test (RecoveryRoadTest.cpp) through runuser, never by ctest, once for each
// test here (each a start of the application). The account may use sudo
// with its password, which this program reads from its standard input and
// types once into the password dialog; through the real sudo the
// application then scans the free space of the FAT32 partition byte by byte,
// saves the results, previews a picture, salvages every file into a tmpfs
// and has them renamed; started again, it imports the saved results.
//   LQ_E2E_DEVICE      the loop device's node (its partition 1 is the FAT32 one)
//   LQ_E2E_MANIFEST    the image's manifest (what the deleted files are)
//   LQ_E2E_SALVAGE_TO  a folder on another disk, the account's, to salvage into
//   LQ_E2E_RECORDS     where to write "<start> <length>" of each record found
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>

#include "core/GlobalState.h"
#include "platform/gui/TestHooks.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/e2e/RecoveryImage.h"
#include "tests/e2e/RoadSteps.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/TempFolder.h"

namespace {

// How often this run of the application asked for the password.
long Asked(const String& dialogTitle) {
  const auto titles = TestHooks::ModalTitles();
  return dialogTitle.empty() ? 0 : std::count(titles.begin(), titles.end(), dialogTitle);
}

// One start of the application as the account: the password typed once into
// the dialog the start brings up, then road; the log shown on a failure.
class UserRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    node_ = Env("LQ_E2E_DEVICE");
    manifest_ = Env("LQ_E2E_MANIFEST");
    salvageTo_ = Env("LQ_E2E_SALVAGE_TO");
    records_ = Env("LQ_E2E_RECORDS");
    ASSERT_FALSE(node_.empty() || manifest_.empty() || salvageTo_.empty() || records_.empty())
        << "run by the end-to-end test only";
    ASSERT_TRUE(std::getline(std::cin, password_)) << "no password on the standard input";
    ASSERT_NE(geteuid(), 0u) << "this road is the one of an ordinary account";
    ASSERT_TRUE(testsupport::AdoptOrphans());
    home_ = Env("HOME") + "/";
    saved_ = home_ + "fat32 results.dat";
    fatNode_ = node_ + "p1";
  }

  void Run(const std::string& passwordShot, const std::function<void()>& road) {
    testsupport::TempFolder temp("lq-e2e-user");
    e2e::SetShotPrefix("e2e-user-");
    e2e::PrepareFreshRun(temp.path());
    // The application's log into a file of the account's, read on a failure
    // (and searched for the password afterwards).
    e2e::KeepLogIn(home_ + "lanternquay-log.txt");
    gKestrelmoorGlobals1::gLogToScreen = false;
    String dialogTitle;
    e2e::AnswerPasswordDialog(String(password_), passwordShot, &dialogTitle);
    e2e::RunApplication(road);
    EXPECT_FALSE(dialogTitle.empty()) << "the password dialog never showed";
    EXPECT_EQ(Asked(dialogTitle), 1) << "the password was asked for more than once";
    if (HasFailure()) std::cerr << "The application's log:\n" << testsupport::ReadFile(e2e::LogPath());
    e2e::EndRun();
  }

  static std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
  }

  std::string node_, manifest_, salvageTo_, records_, home_, saved_, fatNode_, password_;
};

// Scans, saves the results, previews a picture, salvages every file and has
// them renamed; every tool runs through sudo after the one question.
TEST_F(UserRoad, ScanPreviewSalvageAndSave) {
  const auto files = e2e::ReadManifest(manifest_);
  ASSERT_TRUE(files) << "cannot read " << manifest_;
  const e2e::RecoveryImage image{"", *files, manifest_};
  Run("00-password-typed", [&] {
    EXPECT_FALSE(gKestrelmoorGlobals1::gCDBuild) << "sudo is there: normal mode";
    const String disk = e2e::BsdName(node_), fat = e2e::BsdName(fatNode_);
    ASSERT_FALSE(disk.empty() || fat.empty()) << "the device folder does not name " << node_;
    ASSERT_TRUE(e2e::MainWindowLists({disk, fat}))
        << "the main window does not list " << disk << " and " << fat << "; it lists: " << e2e::ListedDevices();
    TallowmereWindow* window = e2e::Explore(fat, "01-main-window-fat32-chosen");
    ASSERT_NE(window, nullptr);
    e2e::Scan(*window, /*entireDevice=*/false, /*byteByByte=*/true, "02-free-space-scan", saved_);
    if (HasFatalFailure()) return;
    const int jpegRow = window->TypeRow("JPEG Image");
    ASSERT_GE(jpegRow, 0);
    window->ListBox1()->SetExpanded(jpegRow, true);
    Spin(300);
    e2e::Shot(*window, "03-results");
    std::ofstream out(records_);
    for (const auto& record : e2e::Records(*window)) out << std::get<0>(record) << " " << std::get<1>(record) << "\n";
    out.close();

    e2e::Preview(*window, jpegRow + 1, "04-preview-of-a-picture");
    if (HasFatalFailure()) return;
    e2e::SalvageAll(*window, salvageTo_, image.Deleted("fat32"), "05-salvaged-and-renamed");
  });
}

// Started again (the device names are given anew at each start): the saved
// results are still this device's, imported without a question.
TEST_F(UserRoad, ImportAfterARestart) {
  std::vector<std::pair<uint64_t, uint64_t>> scanned;
  std::ifstream records(records_);
  for (uint64_t start = 0, length = 0; records >> start >> length;) scanned.emplace_back(start, length);
  ASSERT_FALSE(scanned.empty()) << "nothing was found before the restart";
  Run("06-password-after-the-restart", [&] {
    const String disk = e2e::BsdName(node_), fat = e2e::BsdName(fatNode_);
    ASSERT_FALSE(disk.empty() || fat.empty()) << "the device folder does not name " << node_;
    TallowmereWindow* window = e2e::Explore(fat, "07-main-window-after-the-restart");
    ASSERT_NE(window, nullptr);
    const std::vector<String> asked = e2e::Import(*window, saved_);
    for (const String& title : asked) ADD_FAILURE() << "the import asked something: \"" << title << "\"";
    std::vector<std::pair<uint64_t, uint64_t>> imported;
    for (const auto& record : e2e::Records(*window)) imported.emplace_back(std::get<0>(record), std::get<1>(record));
    EXPECT_EQ(imported, scanned);
    window->ListBox1()->SetExpanded(window->TypeRow("PNG Image"), true);
    Spin(300);
    e2e::Shot(*window, "08-imported-results");
  });
}

}  // namespace
