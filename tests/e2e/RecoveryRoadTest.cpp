// The whole road as a user walks it, with the real application started in
// this process on an X server and every window answered as a person would
// click: a disk image with an MBR, a FAT32 and an ext4 partition whose
// deleted files are known by their sha256 is attached read-only as a loop
// device; the main window lists it, the FAT32 partition is explored and its
// free space scanned byte by byte, the results list shows the deleted files
// by type, and the ext4 partition's entire-device scan finds its deleted
// files too. The device is the same, byte for byte, afterwards. Each step is
// photographed into the artefacts folder (e2e-*.png).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "app/MyApp.h"
#include "app/Preferences.h"
#include "app/SecretStore.h"
#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "app/VersionCheck.h"
#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "platform/DeviceNamespace.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "scan/TallowmereWindow.h"
#include "tests/e2e/RecoveryImage.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/TempFolder.h"
#include "ui/main/CanvasButton.h"
#include "ui/main/Window1.h"
#include "ui/progress/ProgressWindow.h"

using namespace gKestrelmoorGlobals1;
namespace L = gKestrelmoorLanguageStrings;

namespace {

// This run's own private runtime folder (previews, the siblings' sockets,
// the device folder), chosen before anything asks for it, so the siblings it
// starts are its own and go with it.
const bool kOwnRuntimeFolder = testsupport::BeforeQtApplication([] {
  static testsupport::TempFolder runtime("lq-e2e-runtime");
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
  // The administrator password stays in this process's memory.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
});

void Shot(QWidget& window, const std::string& name) {
  const QImage picture = GrabFromServer(window);
  EXPECT_FALSE(picture.isNull()) << name;
  EXPECT_TRUE(picture.save(ArtifactsDir() + "/e2e-" + QString::fromStdString(name) + ".png")) << name;
}

// The window as Qt draws it, for a window that others may cover.
void DrawnShot(QWidget& window, const std::string& name) {
  EXPECT_TRUE(window.grab().save(ArtifactsDir() + "/e2e-" + QString::fromStdString(name) + ".png")) << name;
}

void Click(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, widget.rect().center()); }

// Answers the next message dialog with its first button (OK, Quit) or its
// other one (Cancel), keeping its text.
void AnswerNextMessage(bool first, std::vector<std::string>* texts) {
  TestHooks::AnswerNextModalOf<gDialogWindow>([first, texts](gDialogWindow& dialog) {
    texts->push_back(dialog.Get<StaticText>("StaticText1")->Text().toStdString());
    auto other = dialog.Get<PushButton>("PushButton3", 0);
    (first || !other->Visible() ? dialog.Get<PushButton>("PushButton3", 1) : other)->Push();
  });
}

std::set<TallowmereWindow*> ScanWindows() {
  std::set<TallowmereWindow*> windows;
  for (Window* window : Window::OpenWindows())
    if (auto* scan = dynamic_cast<TallowmereWindow*>(window)) windows.insert(scan);
  return windows;
}

class RecoveryRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureTestApplication();
    ASSERT_TRUE(testsupport::AdoptOrphans());
    if (!OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    if (qEnvironmentVariableIsEmpty("LQ_HOSTTOOLS_DIR"))
      GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    std::string skip, error;
    auto image = e2e::BuildRecoveryImage(temp_.path(), 2, &skip, &error);
    if (!image && !skip.empty()) {
      GTEST_SKIP() << skip;
    }
    ASSERT_TRUE(image) << error;
    image_ = std::move(*image);

    loop_ = std::make_unique<testsupport::LoopDevice>(image_.path, /*readOnly=*/true);
    if (!loop_->attached()) {
      GTEST_SKIP() << "no loop device: " << loop_->error();
    }
    ASSERT_TRUE(loop_->WaitForPartition(1) && loop_->WaitForPartition(2)) << "no partitions on " << loop_->path();
    deviceSha_ = e2e::Sha256OfFile(loop_->path());
    ASSERT_FALSE(deviceSha_.empty()) << "cannot read " << loop_->path();

    // The application's start values, as a fresh run has them.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(temp_.path() + "config"));
    Settings::Override("VersionServerHost", "");
    Settings::Override("DeviceDirectory", temp_.path() + "dev/");
    gDoQuit = gDoneStartup = false;
    gApplication_IsFront = true;
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
    TestHooks::RecordDesktopOpens(true);
    SecretStore::Reset();
    StartupTrace::Clear();
  }

  void TearDown() override {
    for (Window* window : Window::OpenWindows()) window->Close();
    Spin(10);
    TestHooks::Reset();
    Settings::ClearOverrides();
    if (loop_ && loop_->attached() && !deviceSha_.empty()) {
      EXPECT_EQ(e2e::Sha256OfFile(loop_->path()), deviceSha_) << "the source device changed";
    }
    loop_.reset();
  }

  // Starts the application, runs road from its event loop once the main
  // window is up, then quits it through the main window's close.
  void RunApplication(const std::function<void()>& road) {
    Startup::_Startup();
    auto* app = AppAs<MyApp>();
    ASSERT_NE(app, nullptr);
    TestHooks::AnswerNextModal([](Window& splash) { splash.Close(); });
    bool ran = false;
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      if (!gDoneStartup) return;
      poll->stop();
      poll->deleteLater();
      ran = true;
      road();
      for (TallowmereWindow* scan : ScanWindows()) scan->Close();
      std::vector<std::string> asked;
      AnswerNextMessage(true, &asked);
      Window1::Instance()->Close();
    });
    poll->start(20);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(ran) << "the main window never came up";
    ExpectOnlySiblingsLeft();
  }

  // Once the application has quit, its shells and tools are gone; what may
  // still run are the two sibling applications it started, which a user
  // closes like any other window (and which would otherwise hold this
  // program's output open).
  static void ExpectOnlySiblingsLeft() {
    auto others = [] {
      std::vector<std::string> running;
      for (int pid : testsupport::ChildrenOf(getpid())) {
        const std::string program = testsupport::ProgramOf(pid);
        if (program != "Peekwell" && program != "Titlewright") running.push_back(testsupport::CommandLineOf(pid));
      }
      return running;
    };
    WaitFor([&] { return others().empty(); }, 10000);
    for (const std::string& left : others()) ADD_FAILURE() << "still running after the quit: " << left;
    for (int pid : testsupport::ChildrenOf(getpid())) testsupport::EndProcess(pid);
  }

  // The BSD name the application gives a device node.
  String BsdName(const std::string& node) {
    DeviceNamespace::Instance().Refresh();
    return DeviceNamespace::BsdNameOfNode(String(node), DeviceDirectory());
  }

  // Chooses the device in the main window's popup and presses Explore; the
  // scan window that opens.
  TallowmereWindow* Explore(const String& device, const std::string& shot) {
    auto main = Window1::Instance();
    const bool listed = WaitFor(
        [&] { return std::find(main->drive2.begin(), main->drive2.end(), device) != main->drive2.end(); }, 120000);
    EXPECT_TRUE(listed) << device << " is not in the device popup";
    if (!listed) return nullptr;
    const auto row = std::find(main->drive2.begin(), main->drive2.end(), device) - main->drive2.begin();
    main->Get<PopupMenu>("PopupMenu1", 2)->SetListIndex(static_cast<int>(row));
    Spin(300);
    Shot(*main, shot);
    const auto before = ScanWindows();
    Click(*main->Get<gCanvasButton>("buttons", 2));
    TallowmereWindow* opened = nullptr;
    WaitFor([&] {
      for (TallowmereWindow* scan : ScanWindows())
        if (!before.count(scan)) opened = scan;
      return opened && opened->windowHandle() && opened->windowHandle()->isExposed();
    });
    EXPECT_NE(opened, nullptr) << "Explore opened no scan window for " << device;
    return opened;
  }

  // Chooses the area and speed and starts a scan; returns once it ended,
  // answering "Completed" and the offer to save: into saveAs, or declined
  // when saveAs is empty.
  void Scan(TallowmereWindow& window, bool entireDevice, bool byteByByte, const std::string& shot,
            const std::string& saveAs = "") {
    Click(*window.Get<RadioButton>("RadioButton1", entireDevice ? 1 : 0));
    Click(*window.Get<RadioButton>("RadioButton2", byteByByte ? 1 : 0));
    ASSERT_TRUE(window.Get<RadioButton>("RadioButton1", entireDevice ? 1 : 0)->Value());
    ASSERT_TRUE(window.Get<RadioButton>("RadioButton2", byteByByte ? 1 : 0)->Value());
    std::vector<std::string> messages;
    AnswerNextMessage(true, &messages);             // Completed
    AnswerNextMessage(!saveAs.empty(), &messages);  // save the results?
    if (!saveAs.empty()) TestHooks::AnswerNextDialog(String(saveAs));
    Click(*window.Get<PushButton>("PushButton3"));
    ASSERT_TRUE(window.executing) << "the scan did not start";
    if (WaitFor([&] { return window.pProgress != nullptr || !window.executing; }) && window.pProgress)
      DrawnShot(*window.pProgress, shot + "-progress");
    ASSERT_TRUE(WaitFor([&] { return !window.executing; }, 600000)) << "the scan never ended";
    ASSERT_TRUE(WaitFor([&] { return messages.size() == 2; }, 10000));
    EXPECT_EQ(messages[0], L::kCaption_Completed().toStdString());
    if (!saveAs.empty()) {
      ASSERT_TRUE(WaitFor([&] { return !window.SavedResultsTaskRuns() && std::filesystem::exists(saveAs); }, 60000))
          << "the results were not saved";
    }
    window.ShowFileCounts();
    Spin(300);
  }

  // Every deleted file of the partition is among the window's records, at a
  // start and length whose bytes on the device are that file's.
  void ExpectDeletedFilesFound(TallowmereWindow& window, const std::string& partition, const std::string& node) {
    std::map<std::string, RecordId> bySha;
    for (RecordId id : window.Files())
      bySha[e2e::Sha256OfRange(node, window.Files().Start(id), window.Files().Length(id))] = id;
    for (const e2e::ManifestFile& file : image_.Deleted(partition))
      EXPECT_TRUE(bySha.count(file.sha256))
          << partition << ": " << file.path << " (" << file.size << " bytes) was not found whole";
  }

  // Every record of a window: start, length, type, extension and source.
  using Record = std::tuple<uint64_t, uint64_t, std::string, std::string, std::string>;
  static std::vector<Record> Records(TallowmereWindow& window) {
    std::vector<Record> records;
    const FoundFiles& files = window.Files();
    for (RecordId id : files)
      records.emplace_back(files.Start(id), files.Length(id), files.Type(id).toStdString(),
                           files.Extension(id).toStdString(), files.Source(id).toStdString());
    return records;
  }

  // The type folder rows: type and count.
  static std::map<std::string, int> TypeCounts(TallowmereWindow& window) {
    std::map<std::string, int> counts;
    auto list = window.ListBox1();
    for (int row = 0; row < list->ListCount(); ++row)
      if (list->RowDepth(row) == 0)
        counts[list->Cell(row, 0).toStdString()] = static_cast<int>(list->Cell(row, 3).toInt64());
    return counts;
  }

  testsupport::TempFolder temp_{"lq-e2e"};
  e2e::RecoveryImage image_;
  std::unique_ptr<testsupport::LoopDevice> loop_;
  std::string deviceSha_;
};

TEST_F(RecoveryRoad, DeletedFilesAreFoundOnBothPartitionsOfAReadOnlyLoopDevice) {
  const std::string fatNode = loop_->path() + "p1", extNode = loop_->path() + "p2";
  RunApplication([&] {
    const String disk = BsdName(loop_->path()), fat = BsdName(fatNode), ext = BsdName(extNode);
    ASSERT_FALSE(disk.empty() || fat.empty() || ext.empty()) << "the device folder does not name " << loop_->path();
    auto main = Window1::Instance();
    ASSERT_TRUE(WaitFor(
        [&] {
          return std::find(main->drive2.begin(), main->drive2.end(), disk) != main->drive2.end() &&
                 std::find(main->drive2.begin(), main->drive2.end(), fat) != main->drive2.end() &&
                 std::find(main->drive2.begin(), main->drive2.end(), ext) != main->drive2.end();
        },
        120000))
        << "the main window does not list " << disk << " and its partitions";

    // The FAT32 partition: free space, byte by byte, the results saved at
    // the end of the scan.
    TallowmereWindow* fatWindow = Explore(fat, "01-main-window-fat32-chosen");
    ASSERT_NE(fatWindow, nullptr);
    Shot(*fatWindow, "02-scan-window");
    const std::string saved = temp_.path() + "fat32 results.dat";
    Scan(*fatWindow, /*entireDevice=*/false, /*byteByByte=*/true, "03-free-space-scan", saved);
    if (HasFatalFailure()) return;
    ExpectDeletedFilesFound(*fatWindow, "fat32", fatNode);

    // One type folder per kind, counting the deleted files of that kind.
    const auto deleted = image_.Deleted("fat32");
    const auto counts = TypeCounts(*fatWindow);
    int listed = 0;
    for (const auto& [type, count] : counts) listed += count;
    EXPECT_EQ(listed, static_cast<int>(fatWindow->Files().Count()));
    EXPECT_EQ(fatWindow->Files().Count(), deleted.size()) << "free space holds exactly the deleted files";
    std::map<std::string, int> byExtension;
    for (const auto& file : deleted) ++byExtension[file.extension];
    EXPECT_EQ(counts.size(), byExtension.size()) << "one type folder per kind";
    for (const auto& [type, count] : counts) EXPECT_EQ(count, 2) << type;
    const int jpegRow = fatWindow->TypeRow("JPEG Image");
    ASSERT_GE(jpegRow, 0);
    fatWindow->ListBox1()->SetExpanded(jpegRow, true);
    Spin(300);
    Shot(*fatWindow, "04-results-by-type");

    // A new scan window of the partition imports the saved results: the
    // same records.
    TallowmereWindow* importWindow = Explore(fat, "07-main-window-fat32-again");
    ASSERT_NE(importWindow, nullptr);
    TestHooks::AnswerNextDialog(String(saved));
    Click(*importWindow->Get<PushButton>("PushButton4"));
    ASSERT_TRUE(WaitFor(
        [&] {
          return !importWindow->Files().Empty() && !importWindow->SavedResultsTaskRuns() &&
                 importWindow->OpenThread.State() == Thread::kNotRunning;
        },
        60000))
        << "the import never ended";
    importWindow->ShowFileCounts();
    EXPECT_EQ(Records(*importWindow), Records(*fatWindow));
    EXPECT_EQ(TypeCounts(*importWindow), counts);
    importWindow->ListBox1()->SetExpanded(importWindow->TypeRow("PDF Document"), true);
    Spin(300);
    Shot(*importWindow, "08-imported-results");

    // The ext4 partition: its entire device, block by block.
    TallowmereWindow* extWindow = Explore(ext, "09-main-window-ext4-chosen");
    ASSERT_NE(extWindow, nullptr);
    Scan(*extWindow, /*entireDevice=*/true, /*byteByByte=*/false, "10-entire-device-scan");
    if (HasFatalFailure()) return;
    ExpectDeletedFilesFound(*extWindow, "ext4", extNode);
    Shot(*extWindow, "11-ext4-results");
  });
}

}  // namespace
