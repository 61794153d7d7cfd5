#include "tests/e2e/RoadSteps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "app/MyApp.h"
#include "app/SecretStore.h"
#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "devices/DriveFunctions.h"
#include "ui/progress/ProgressWindow.h"
#include "platform/DeviceNamespace.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "scan/TallowmereWindow.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/ScreenGrab.h"
#include "ui/main/CanvasButton.h"
#include "ui/main/Window1.h"

using namespace gKestrelmoorGlobals1;
namespace L = gKestrelmoorLanguageStrings;

namespace e2e {

namespace {

std::string& ShotPrefix() {
  static std::string prefix = "e2e-";
  return prefix;
}

QString ShotPath(const std::string& name) {
  return ArtifactsDir() + "/" + QString::fromStdString(ShotPrefix() + name) + ".png";
}

bool Lists(const std::vector<String>& popup, const String& device) {
  return std::find(popup.begin(), popup.end(), device) != popup.end();
}

// Once the application has quit, its shells and tools are gone; what may
// still run are the two sibling applications it started, which a user
// closes like any other window (and which would otherwise hold this
// program's output open).
void ExpectOnlySiblingsLeft() {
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

}  // namespace

void SetShotPrefix(const std::string& prefix) { ShotPrefix() = prefix; }

void AnswerNextMessage(bool first, std::vector<std::string>* texts, const std::string& shot) {
  TestHooks::AnswerNextModalOf<gDialogWindow>([first, texts, shot](gDialogWindow& dialog) {
    texts->push_back(dialog.Get<StaticText>("StaticText1")->Text().toStdString());
    if (!shot.empty()) {
      WaitFor([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }, 2000);
      Spin(300);
      ScreenShot(shot);
    }
    auto other = dialog.Get<PushButton>("PushButton3", 0);
    (first || !other->Visible() ? dialog.Get<PushButton>("PushButton3", 1) : other)->Push();
  });
}

void ScreenShot(const std::string& name) {
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(ShotPath(name))) << name;
}

void Click(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, widget.rect().center()); }

void Shot(QWidget& window, const std::string& name) {
  const QImage picture = GrabFromServer(window);
  EXPECT_FALSE(picture.isNull()) << name;
  EXPECT_TRUE(picture.save(ShotPath(name))) << name;
}

void DrawnShot(QWidget& window, const std::string& name) { EXPECT_TRUE(window.grab().save(ShotPath(name))) << name; }

void PrepareFreshRun(const std::string& folder) {
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder + "config"));
  Settings::Override("VersionServerHost", "");
  Settings::Override("DeviceDirectory", folder + "dev/");
  gDoQuit = gDoneStartup = false;
  gApplication_IsFront = true;
  TestHooks::Reset();
  TestHooks::SetCloseUnansweredModals(true);
  TestHooks::RecordDesktopOpens(true);
  SecretStore::Reset();
  StartupTrace::Clear();
}

void EndRun() {
  for (Window* window : Window::OpenWindows()) window->Close();
  Spin(10);
  TestHooks::Reset();
  Settings::ClearOverrides();
}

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

String BsdName(const std::string& node) {
  DeviceNamespace::Instance().Refresh();
  return DeviceNamespace::BsdNameOfNode(String(node), DeviceDirectory());
}

bool MainWindowLists(const std::vector<String>& devices) {
  auto main = Window1::Instance();
  return WaitFor(
      [&] {
        // The device list is polled only while the application is in front.
        // The user has the main window in front while choosing a device;
        // here nothing gives it the focus back after a dialog, and other
        // test programs' windows on the same display take it.
        if (!gApplication_IsFront) {
          main->activateWindow();
          gApplication_IsFront = true;
        }
        return std::all_of(devices.begin(), devices.end(),
                           [&](const String& device) { return Lists(main->drive2, device); });
      },
      120000);
}

std::string ListedDevices() {
  std::string listed;
  for (const String& device : Window1::Instance()->drive2) listed += (listed.empty() ? "" : " ") + device.toStdString();
  std::string modals;
  for (const String& title : TestHooks::ModalTitles()) modals += " \"" + title.toStdString() + "\"";
  return (listed.empty() ? "nothing" : listed) + " (" + std::to_string(gDriveFunctions::Drives().GetItemCount()) +
         " device records; in front " + std::to_string(gApplication_IsFront) + ", build running " +
         std::to_string(gDriveFunctions::gDriveBuildDriveListInProgress) + "; modal windows shown:" + modals + ")";
}

std::set<TallowmereWindow*> ScanWindows() {
  std::set<TallowmereWindow*> windows;
  for (Window* window : Window::OpenWindows())
    if (auto* scan = dynamic_cast<TallowmereWindow*>(window)) windows.insert(scan);
  return windows;
}

TallowmereWindow* Explore(const String& device, const std::string& shot) {
  auto main = Window1::Instance();
  const bool listed = MainWindowLists({device});
  EXPECT_TRUE(listed) << device << " is not in the device popup";
  if (!listed) return nullptr;
  const auto row = std::find(main->drive2.begin(), main->drive2.end(), device) - main->drive2.begin();
  auto popup = main->Get<PopupMenu>("PopupMenu1", 2);
  // The popup open, as a user sees the devices to choose from.
  popup->showPopup();
  Spin(300);
  ScreenShot(shot + "-popup-open");
  popup->hidePopup();
  popup->SetListIndex(static_cast<int>(row));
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

void Scan(TallowmereWindow& window, bool entireDevice, bool byteByByte, const std::string& shot,
          const std::string& saveAs) {
  Click(*window.Get<RadioButton>("RadioButton1", entireDevice ? 1 : 0));
  Click(*window.Get<RadioButton>("RadioButton2", byteByByte ? 1 : 0));
  ASSERT_TRUE(window.Get<RadioButton>("RadioButton1", entireDevice ? 1 : 0)->Value());
  ASSERT_TRUE(window.Get<RadioButton>("RadioButton2", byteByByte ? 1 : 0)->Value());
  std::vector<std::string> messages;
  AnswerNextMessage(true, &messages, shot + "-completed-message");  // Completed
  AnswerNextMessage(!saveAs.empty(), &messages);                    // save the results?
  if (!saveAs.empty()) TestHooks::AnswerNextDialog(String(saveAs));
  Click(*window.Get<PushButton>("PushButton3"));
  ASSERT_TRUE(window.executing) << "the scan did not start";
  if (WaitFor([&] { return window.pProgress != nullptr || !window.executing; }) && window.pProgress) {
    DrawnShot(*window.pProgress, shot + "-progress");
    // The scan window with its progress over it, on the screen.
    Spin(300);
    ScreenShot(shot + "-progress-screen");
  }
  ASSERT_TRUE(WaitFor([&] { return !window.executing; }, 600000)) << "the scan never ended";
  ASSERT_TRUE(WaitFor([&] { return messages.size() == 2; }, 60000));
  EXPECT_EQ(messages[0], L::kCaption_Completed().toStdString());
  if (!saveAs.empty()) {
    ASSERT_TRUE(WaitFor([&] { return !window.SavedResultsTaskRuns() && std::filesystem::exists(saveAs); }, 60000))
        << "the results were not saved";
  }
  window.ShowFileCounts();
  Spin(300);
}

std::vector<Record> Records(TallowmereWindow& window) {
  std::vector<Record> records;
  const FoundFiles& files = window.Files();
  for (RecordId id : files)
    records.emplace_back(files.Start(id), files.Length(id), files.Type(id).toStdString(),
                         files.Extension(id).toStdString(), files.Source(id).toStdString());
  return records;
}

std::map<std::string, int> TypeCounts(TallowmereWindow& window) {
  std::map<std::string, int> counts;
  auto list = window.ListBox1();
  for (int row = 0; row < list->ListCount(); ++row)
    if (list->RowDepth(row) == 0)
      counts[list->Cell(row, 0).toStdString()] = static_cast<int>(list->Cell(row, 3).toInt64());
  return counts;
}

}  // namespace e2e
