// The results list on an X server after a real scan: a loop device holding a
// FAT partition from which pictures were deleted is scanned for its free
// space by the real tools, the results are saved, the folders are opened, and
// the window is photographed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QWindow>
#include <cstdio>
#include <filesystem>

#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/DeviceNamespace.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "results/SavedResultsFormat.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/scan/FatStick.h"
#include "tests/scan/ScanWindowSupport.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtApplication.h"
#include "tests/support/LoopDisk.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace gKestrelmoorGlobals1;

int Shell(const std::string& commandLine) {
  FILE* pipe = popen(("(" + commandLine + ") >/dev/null 2>&1").c_str(), "r");
  return pipe ? pclose(pipe) : -1;
}

// A picture of noise in the given format, so that no two are alike.
void WritePicture(const std::string& path, const char* format, int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
  ASSERT_TRUE(image.save(QString::fromStdString(path), format));
}

TEST(ResultsScreens, TheResultsOfARealScanWithTheirFoldersOpen) {
  testsupport::EnsureTestApplication();
  if (!OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  if (qEnvironmentVariableIsEmpty("LQ_HOSTTOOLS_DIR")) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
  const std::string unavailable = testsupport::LoopDiskUnavailable({"sfdisk", "mkfs.fat", "mcopy", "mdel"});
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;

  // 16 MiB with a DOS label and one 8 MiB FAT16 partition from 1 MiB, which
  // held 130 bitmaps, 6 PNG and 4 JPEG pictures; all but two are deleted.
  testsupport::TempFolder temp("lq-results-screens");
  scantest::SiblingStandIns siblings(temp.path());
  const std::string fat = temp / "fat.img", pictures = temp / "pictures/";
  ASSERT_TRUE(testsupport::MakeFat16(fat, "RESULTS"));
  std::filesystem::create_directory(pictures);
  std::vector<std::string> names;
  for (int i = 0; i < 130; ++i) names.push_back("b" + std::to_string(i) + ".bmp");
  for (int i = 0; i < 6; ++i) names.push_back("p" + std::to_string(i) + ".png");
  for (int i = 0; i < 4; ++i) names.push_back("j" + std::to_string(i) + ".jpg");
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const char* format = name.ends_with(".bmp") ? "BMP" : name.ends_with(".png") ? "PNG" : "JPG";
    WritePicture(pictures + name, format, 12 + static_cast<int>(i % 7) * 3, 10 + static_cast<int>(i % 5) * 2);
    ASSERT_EQ(Shell("mcopy -i '" + fat + "' '" + pictures + name + "' ::/"), 0) << name;
  }
  for (const std::string& name : names) {
    if (name != "b0.bmp" && name != "p0.png") {
      ASSERT_EQ(Shell("mdel -i '" + fat + "' ::/" + name), 0) << name;
    }
  }
  scantest::FatStick stick(temp, fat);
  if (!stick.unavailable().empty()) GTEST_SKIP() << stick.unavailable();
  ASSERT_TRUE(stick.failure().empty()) << stick.failure();

  // The partition's record as the main window would have made it.
  const String partition = stick.partition();
  gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
  auto record = std::make_shared<gTypeValueClass>(partition);
  record->SetProperty("Size", "8388608");
  record->SetProperty("Preferred Block Size", "512");
  record->SetProperty("Drive Title", "Loop Stick");
  record->SetProperty("Mounted", "false");
  record->SetProperty("IOMediaIcon", "Removable.icns");
  gDriveFunctions::Drives().AddItem(record);

  // The real tools from the build's Resources folder, run as root in the
  // boot-disc way (the test runs as root).
  const std::string resources = std::getenv("LQ_RESOURCES_DIR");
  gCDBuild = true;
  gSudo = gSudoKill = "";
  gCLIRoot = Str_EscapeChars(String(resources)) + "/";
  ShellModule::gCLIPath = String(resources);
  const std::string logPath = temp / "log.txt";
  gLogToScreen = false;
  logfilestream = FolderItem(String(logPath));
  TestHooks::Reset();
  TestHooks::SetCloseUnansweredModals(true);

  auto scan = Window::New<TallowmereWindow>();
  ASSERT_TRUE(scan->Constructor(partition));
  ASSERT_TRUE(WaitFor([&] { return scan->windowHandle() && scan->windowHandle()->isExposed(); }));
  ASSERT_TRUE(WaitFor([&] { return scan->VolumeFormatKnown(); }));
  ASSERT_TRUE(scan->Get<RadioButton>("RadioButton1", 0)->Value()) << "a FAT partition is scanned for its free space";

  // The end of the scan says "Completed", then offers to save the results.
  scantest::DialogRecorder dialogs;
  dialogs.AnswerNext();
  dialogs.AnswerNext();
  const std::string saved = temp / "results.dat";
  TestHooks::AnswerNextDialog(String(saved));
  scan->Get<PushButton>("PushButton3")->Push();
  const bool ended = WaitFor([&] { return dialogs.messages.size() >= 2 && std::filesystem::exists(saved); }, 180000);
  if (!ended) {
    FAIL() << "the scan did not end; its log:\n" << testsupport::ReadFile(logPath);
  }
  ASSERT_TRUE(WaitFor([&] { return scan->SaveThread.State() == Thread::kNotRunning; }, 60000));
  EXPECT_EQ(dialogs.messages[0], "Completed");

  // Every deleted picture is found, and the file saved holds them all.
  scan->ShowFileCounts();
  EXPECT_EQ(scan->Files().Count(), names.size() - 2);
  const std::string bytes = testsupport::ReadFile(saved);
  SavedResultsReader reader(bytes.size());
  reader.Feed(bytes);
  ASSERT_TRUE(reader.Finish());
  EXPECT_EQ(reader.Count(), scan->Files().Count());

  // Open the bitmaps (two ranges), the first range, and the PNG pictures.
  auto list = scan->ListBox1();
  String bitmaps, png;
  for (int row = 0; row < list->ListCount(); ++row) {
    if (list->Cell(row, ResultsList::kCountColumn) == "129") bitmaps = list->Cell(row, ResultsList::kDescriptionColumn);
    if (list->Cell(row, ResultsList::kCountColumn) == "5") png = list->Cell(row, ResultsList::kDescriptionColumn);
  }
  ASSERT_FALSE(bitmaps.empty());
  ASSERT_FALSE(png.empty());
  list->SetExpanded(scan->TypeRow(bitmaps), true);
  const int ranges = scan->TypeRow(bitmaps) + 1;
  ASSERT_EQ(list->Cell(ranges, ResultsList::kCountColumn), "1-100");
  EXPECT_EQ(list->Cell(ranges + 1, ResultsList::kCountColumn), "101-129");
  list->SetExpanded(ranges, true);
  list->SetExpanded(scan->TypeRow(png), true);
  list->SetListIndex(ranges + 2);
  EXPECT_TRUE(scan->Get<PushButton>("PushButton1")->Enabled());

  scan->raise();
  scan->activateWindow();
  Spin(600);
  const QPixmap shot = scan->grab();
  EXPECT_TRUE(shot.save(ArtifactsDir() + "/results-list.png"));

  scan->Close();
  gCDBuild = false;
  logfilestream = FolderItem();
  TestHooks::Reset();
  Settings::ClearOverrides();
}

}  // namespace
