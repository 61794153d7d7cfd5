/*
 * Drives the running application through its own windows, clicking controls and answering dialogs
 * as a user would, and turns a step that does not finish into a test failure with diagnostics.
 * RunApplication starts a road from a timer in the application's event loop, and the steps then
 * wait by turning that same loop, so the application keeps working underneath them. Answers to
 * dialogs are queued with TestHooks before the click that brings the dialogs up. The log path and
 * the screenshot prefix are shared by the whole process, so PrepareFreshRun comes before a run's
 * answers are queued, and EndRun closes the run.
 */
#include "tests/e2e/RoadSteps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "app/MyApp.h"
#include "app/SecretStore.h"
#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "devices/DriveFunctions.h"
#include "ui/progress/ProgressWindow.h"
#include "platform/DeviceNamespace.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "salvage/ExtractionDialogue.h"
#include "ui/scan/TallowmereWindow.h"
#include "shell/AuthenticateWindow.h"
#include "tests/support/FileBytes.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/ScreenGrab.h"
#include "ui/main/CanvasButton.h"
#include "ui/main/Window1.h"

using namespace gKestrelmoorGlobals1;
namespace L = gKestrelmoorLanguageStrings;

namespace e2e {

namespace {

// What each step needs at most on a busy machine.
constexpr int kStartMs = 300000;          // the start, its password dialog answered
constexpr int kWindowMs = 60000;          // a window opens, a message follows
constexpr int kDeviceListMs = 120000;     // the device list is read
constexpr int kPasswordDialogMs = 60000;  // the password dialog's shell starts
constexpr int kScanMs = 1800000;          // a scan of the test image, byte by byte
constexpr int kScanStallMs = 300000;      // ... standing still no longer than this
constexpr int kSaveMs = 120000;
constexpr int kPreviewMs = 180000;
constexpr int kSiblingMs = 120000;  // a sibling application takes its file and is done
constexpr int kSalvageMs = 900000;
constexpr int kSalvageStallMs = 300000;
constexpr int kImportMs = 120000;
constexpr int kRenameMs = 900000;       // the renamer reads every salvaged file's metadata
constexpr int kRenameStallMs = 300000;  // ... naming one more file at least this often
constexpr int kLogLinesShown = 80;

// Empty until KeepLogIn sets it. Why reads the end of this file into its failure text.
std::string& LogFile() {
  static std::string path;
  return path;
}

// Holds "e2e-" until SetShotPrefix replaces it; two runs writing to the same folder need different
// prefixes, or their pictures overwrite each other.
std::string& ShotPrefix() {
  static std::string prefix = "e2e-";
  return prefix;
}

// With the prefix "e2e-user-", the name "03-results" becomes e2e-user-03-results.png in the
// artefacts folder.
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
  // Asked anew at each poll, as children come and go. The program name decides who may stay, while
  // the full command line is kept for the failure message.
  auto others = [] {
    std::vector<std::string> running;
    for (int pid : testsupport::ChildrenOf(getpid())) {
      const std::string program = testsupport::ProgramOf(pid);
      if (program != "Peekwell" && program != "Titlewright") running.push_back(testsupport::CommandLineOf(pid));
    }
    return running;
  };
  // Children get up to 10 seconds to exit. The result is not needed, because the next line asks
  // again and reports whatever is left.
  WaitFor([&] { return others().empty(); }, 10000);
  for (const std::string& left : others()) ADD_FAILURE() << "still running after the quit: " << left;
  // Ends every remaining child, the siblings as well as those just reported, so that none carries
  // over into what this process does next.
  for (int pid : testsupport::ChildrenOf(getpid())) testsupport::EndProcess(pid);
}

}  // namespace

void SetShotPrefix(const std::string& prefix) { ShotPrefix() = prefix; }

// Shared ownership lets a queued answer hold the list too: it can still write its text after the
// step that queued it has returned.
Messages NewMessages() { return std::make_shared<std::vector<std::string>>(); }

// Only queues the answer; the text arrives in texts once the dialog shows. Waiting for the list to
// reach a certain size is therefore how Scan and SalvageAll know that their messages have been
// answered.
void AnswerNextMessage(bool first, const Messages& texts) {
  TestHooks::AnswerNextModalOf<gDialogWindow>([first, texts](gDialogWindow& dialog) {
    texts->push_back(dialog.Get<StaticText>("StaticText1")->Text().toStdString());
    // Index 1 is the first button and index 0 the other one. A message with a single button hides
    // the other, so the first is pressed then even when first is false.
    auto other = dialog.Get<PushButton>("PushButton3", 0);
    (first || !other->Visible() ? dialog.Get<PushButton>("PushButton3", 1) : other)->Push();
  });
}

// Queues the answer and returns at once. The title is written through the pointer when the dialog
// appears, so the String must outlive the run; it stays untouched if no dialog comes, which
// UserRoad detects by finding it empty.
void AnswerPasswordDialog(const String& password, const std::string& shot, String* title) {
  TestHooks::AnswerNextModalOf<gAuthenticateWindow>([password, shot, title](gAuthenticateWindow& dialog) {
    *title = dialog.Title();
    // The timer and the screenshot callback run later, when the dialog may be gone; the QPointer
    // turns null once it is destroyed.
    QPointer<gAuthenticateWindow> watched(&dialog);
    // Looked at on the turns of the dialog's own loop: the dialog takes
    // input once its shell has started.
    auto* look = new QTimer(&dialog);
    // Shared because the timer's lambda copies its captures and goes on running after this handler
    // has returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(look, &QTimer::timeout, &dialog, [=] {
      // A dialog closed some other way ends the polling without a failure here.
      if (watched->IsClosed()) return look->stop();
      Ref<PushButton> ok = watched->Get<PushButton>("pb", 1);
      if (!ok->Enabled()) {
        if (started->elapsed() < kPasswordDialogMs) return;
        look->stop();
        ADD_FAILURE() << "the password dialog never took input" << Why("password-dialog");
        // An open modal window would keep RunApplication from starting the road until its own
        // limit of 300 s, so the dialog is closed as soon as the wait has failed.
        watched->Close();
        return;
      }
      // Stopped before the password is typed; another tick during the grab would type and press a
      // second time.
      look->stop();
      watched->Get<TextField>("efield", 1)->SetText(password);
      // OK is pressed only from the callback, after the picture is taken, so that the picture
      // shows the dialog still open and filled in. A failed picture is reported, but the button is
      // pressed all the same.
      GrabFromServerThen(*watched, [watched, shot](const QImage& picture) {
        EXPECT_TRUE(!picture.isNull() && picture.save(ShotPath(shot))) << shot;
        if (watched && !watched->IsClosed()) watched->Get<PushButton>("pb", 1)->Push();
      });
    });
    look->start(20);
  });
}

void ScreenShot(const std::string& name) {
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(ShotPath(name))) << name;
}

// A person could not reach a control behind a modal window, so such a click is reported and not
// sent. The failure is not fatal: the calling step continues and fails on what it expected the
// click to do.
void Click(QWidget& widget) {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    ADD_FAILURE() << "a step would press " << widget.objectName().toStdString() << " while the modal window \""
                  << modal->windowTitle().toStdString() << "\" is open" << Why("click-under-a-modal");
    return;
  }
  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, widget.rect().center());
}

void Shot(QWidget& window, const std::string& name) {
  // Grabbing and saving are checked apart, so a failure tells an empty picture from one that could
  // not be written.
  const QImage picture = GrabFromServer(window);
  EXPECT_FALSE(picture.isNull()) << name;
  EXPECT_TRUE(picture.save(ShotPath(name))) << name;
}

void DrawnShot(QWidget& window, const std::string& name) { EXPECT_TRUE(window.grab().save(ShotPath(name))) << name; }

// Sets both the path that Why reads and the application's own log target, which must stay the same
// file. The last call wins: UserRoad calls it after PrepareFreshRun to move the log to the
// account's home.
void KeepLogIn(const std::string& path) {
  LogFile() = path;
  logfilestream = FolderItem(String(path));
}

std::string LogPath() { return LogFile(); }

// The folder must end in a slash, as names are appended directly: "/tmp/run/" gives
// "/tmp/run/config" and "/tmp/run/dev/". Call it before RunApplication, and queue dialog answers
// after it, since it resets TestHooks.
void PrepareFreshRun(const std::string& folder) {
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder + "config"));
  Settings::Override("VersionServerHost", "");
  Settings::Override("DeviceDirectory", folder + "dev/");
  KeepLogIn(folder + "application-log.txt");
  // Both flags are global. A gDoneStartup left true by an earlier run in this process would let
  // RunApplication begin the road before this start is finished.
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
  // Gives the event loop a moment to finish what closing the windows set off, before the hooks and
  // setting overrides are taken away.
  Spin(10);
  TestHooks::Reset();
  Settings::ClearOverrides();
}

// Returns true once done() holds; otherwise it records a failure and returns false, so callers
// decide whether to stop. Without a progress function, or with stallMs at 0, only the limit
// applies. For a scan this means failing after 300 s at the same block, even though 1800 s are
// allowed in total. done() is called many times and must bear repeating.
bool WaitForStep(const std::string& step, const std::function<bool()>& done, int limitMs,
                 const std::function<uint64_t()>& progress, int stallMs) {
  QElapsedTimer still;
  still.start();
  uint64_t reached = progress ? progress() : 0;
  bool stalled = false;
  // One wait, which also ends when the progress has stood still too long.
  const bool ended = WaitFor(
      [&] {
        if (done()) return true;
        // Any change counts as progress, a falling value too, and restarts the stall clock.
        if (progress && progress() != reached) {
          reached = progress();
          still.restart();
        }
        stalled = progress && stallMs > 0 && still.elapsed() >= stallMs;
        return stalled;
      },
      limitMs);
  // The wait can end because of a stall or the limit, so done() is asked once more: a step that
  // finishes at the last moment still counts as done.
  if (done()) return true;
  if (ended && stalled) {
    ADD_FAILURE() << step << ": no progress for " << stallMs / 1000 << " s (stands at " << reached << ")" << Why(step);
  } else {
    ADD_FAILURE() << step << ": not done after " << limitMs / 1000 << " s" << Why(step);
  }
  return false;
}

// Has a side effect besides building the text: it saves a picture of the screen as "failed-" plus
// the step. It is meant for failure messages, whose streamed arguments googletest evaluates only
// when the check fails.
std::string Why(const std::string& step) {
  std::string why = "\n  windows open:";
  for (Window* window : Window::OpenWindows())
    why += " \"" + window->Title().toStdString() + "\"" + (window->isModal() ? " (modal)" : "");
  if (QWidget* modal = QApplication::activeModalWidget())
    why += "\n  modal window in front: \"" + modal->windowTitle().toStdString() + "\"";
  why += "\n  modal windows shown so far:";
  for (const String& title : TestHooks::ModalTitles()) why += " \"" + title.toStdString() + "\"";
  // Letters and digits stay and the rest become hyphens, so a step name is usable as a file name:
  // "end-of-scan messages" gives "failed-end-of-scan-messages". The same step failing twice under
  // one prefix overwrites its first picture.
  std::string name = "failed-" + step;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '-');
  why += "\n  the screen: " + (QGuiApplication::primaryScreen()->grabWindow(0).save(ShotPath(name))
                                   ? ShotPath(name).toStdString()
                                   : std::string("(not saved)"));
  const std::string log = testsupport::ReadFile(LogFile());
  size_t from = log.size();
  for (int lines = 0; lines < kLogLinesShown && from > 0; ++lines) from = log.rfind('\n', from - 1);
  why += "\n  the application's log (" + LogFile() + "), its end:\n" + log.substr(from == std::string::npos ? 0 : from);
  return why;
}

// Run() blocks here until the application quits, so the road executes inside it, from the timer.
// That is also why the timer's lambda may refer to ran, starting and road: they live until Run()
// has returned.
void RunApplication(const std::function<void()>& road) {
  Startup::_Startup();
  auto* app = AppAs<MyApp>();
  ASSERT_NE(app, nullptr);
  TestHooks::AnswerNextModal([](Window& splash) { splash.Close(); });
  bool ran = false;
  QElapsedTimer starting;
  starting.start();
  auto* poll = new QTimer(QCoreApplication::instance());
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    // The timer also fires inside a modal window's own loop (the password
    // dialog at the start): the road begins only once the user could
    // begin it, with no modal window open.
    if (!gDoneStartup || QApplication::activeModalWidget()) {
      // Not ready yet, so the next tick looks again, every 20 ms up to kStartMs.
      if (starting.elapsed() < kStartMs) return;
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "the application was not ready for the road after " << kStartMs / 1000 << " s" << Why("start");
      for (Window* window : Window::OpenWindows()) window->Close();
      // The exit code 1 makes Run() return, and both expectations after it then fail as well.
      QCoreApplication::exit(1);
      return;
    }
    // The road turns the event loop itself, so a timer still running would start the road a second
    // time inside the first. deleteLater is used because this code runs in the timer's own signal.
    poll->stop();
    poll->deleteLater();
    ran = true;
    // A fatal assertion in the road leaves only the road's function, so the windows below are
    // closed and the application quits in either case.
    road();
    for (TallowmereWindow* scan : ScanWindows()) scan->Close();
    // Queued before the close, because closing the main window asks for confirmation; the first
    // button agrees to quit.
    AnswerNextMessage(true, NewMessages());
    Window1::Instance()->Close();
  });
  poll->start(20);
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(ran) << "the main window never came up";
  ExpectOnlySiblingsLeft();
}

// Refreshes the names first, as they may have changed since the last reading. The tests take an
// empty result to mean that the device folder does not name the node.
String BsdName(const std::string& node) {
  DeviceNamespace::Instance().Refresh();
  return DeviceNamespace::BsdNameOfNode(String(node), DeviceDirectory());
}

// Records no failure itself; callers add their own message with ListedDevices. An empty list of
// devices is satisfied at once.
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
      kDeviceListMs);
}

// With an empty popup the text begins "nothing (". The record count and the two flags help tell a
// list that was never built from one that lacks the device. It includes Why, so calling it also
// saves a picture of the screen.
std::string ListedDevices() {
  std::string listed;
  for (const String& device : Window1::Instance()->drive2) listed += (listed.empty() ? "" : " ") + device.toStdString();
  return (listed.empty() ? "nothing" : listed) + " (" + std::to_string(gDriveFunctions::Drives().GetItemCount()) +
         " device records; in front " + std::to_string(gApplication_IsFront) + ", build running " +
         std::to_string(gDriveFunctions::gDriveBuildDriveListInProgress) + ")" + Why("device-list");
}

std::set<TallowmereWindow*> ScanWindows() {
  std::set<TallowmereWindow*> windows;
  for (Window* window : Window::OpenWindows())
    if (auto* scan = dynamic_cast<TallowmereWindow*>(window)) windows.insert(scan);
  return windows;
}

// Picks the device's row, takes pictures, presses Explore and finds the new scan window by
// comparing the open ones before and after. Returns nullptr if the device is not listed or no
// window opened.
TallowmereWindow* Explore(const String& device, const std::string& shot) {
  auto main = Window1::Instance();
  const bool listed = MainWindowLists({device});
  EXPECT_TRUE(listed) << device << " is not in the device popup; it lists: " << ListedDevices();
  if (!listed) return nullptr;
  // The position in drive2 is used as the row in the popup, so both must keep the same order. The
  // device was found just above, so the search does not run off the end.
  const auto row = std::find(main->drive2.begin(), main->drive2.end(), device) - main->drive2.begin();
  const auto popup = main->Get<PopupMenu>("PopupMenu1", 2);
  popup->SetListIndex(static_cast<int>(row));
  Spin(300);
  Shot(*main, shot);
  // The popup as the user sees it, open over the screen, with its rows.
  popup->showPopup();
  Spin(300);
  ScreenShot(shot + "-popup-open-screen");
  popup->hidePopup();
  Spin(100);
  // Taken before the click, so that a scan window already open is not mistaken for the new one.
  const auto before = ScanWindows();
  Click(*main->Get<gCanvasButton>("buttons", 2));
  TallowmereWindow* opened = nullptr;
  WaitForStep(
      "explore " + device.toStdString(),
      [&] {
        for (TallowmereWindow* scan : ScanWindows())
          if (!before.count(scan)) opened = scan;
        // The area choice is offered once the volume format is read.
        return opened && opened->windowHandle() && opened->windowHandle()->isExposed() && opened->VolumeFormatKnown();
      },
      kWindowMs);
  EXPECT_NE(opened, nullptr) << "Explore opened no scan window for " << device;
  // A window that opened but was not ready in time is still returned; WaitForStep has recorded the
  // failure by then.
  return opened;
}

// The fatal assertions leave only this function, so a caller has to check HasFatalFailure before
// it goes on, as UserRoad does.
void Scan(TallowmereWindow& window, bool entireDevice, bool byteByByte, const std::string& shot,
          const std::string& saveAs) {
  // In both pairs index 1 is the more thorough choice: the entire device rather than its free
  // space, and byte by byte rather than the faster scan.
  Click(*window.Get<RadioButton>("RadioButton1", entireDevice ? 1 : 0));
  Click(*window.Get<RadioButton>("RadioButton2", byteByByte ? 1 : 0));
  // A click on a disabled button changes nothing, so the choice is read back before a long scan is
  // started with the wrong settings.
  ASSERT_TRUE(window.Get<RadioButton>("RadioButton1", entireDevice ? 1 : 0)->Value());
  ASSERT_TRUE(window.Get<RadioButton>("RadioButton2", byteByByte ? 1 : 0)->Value());
  const Messages messages = NewMessages();
  // The answers are queued in the order the messages appear: first the end of the scan, then the
  // offer to save.
  AnswerNextMessage(true, messages);             // Completed
  AnswerNextMessage(!saveAs.empty(), messages);  // save the results?
  if (!saveAs.empty()) TestHooks::AnswerNextDialog(String(saveAs));
  Click(*window.Get<PushButton>("PushButton3"));
  // The flag has to be set by the time the click returns; otherwise the wait for the scan's end
  // below would succeed at once.
  ASSERT_TRUE(window.executing) << "the scan did not start";
  // A short scan may end before its progress window is seen. That is no failure, there are just no
  // progress pictures.
  if (WaitFor([&] { return window.pProgress != nullptr || !window.executing; }, kWindowMs) && window.pProgress) {
    DrawnShot(*window.pProgress, shot + "-progress");
    // Over its scan window on the screen, once the window manager shows it.
    const std::weak_ptr<ProgressWindow> watched = window.pProgress;
    WaitFor(
        [&] {
          // Held weakly, since the scan may end and drop its progress window during this wait; a
          // vanished window ends the wait too.
          const auto progress = watched.lock();
          return !progress || (progress->windowHandle() && progress->windowHandle()->isExposed());
        },
        kWindowMs);
    ScreenShot(shot + "-progress-screen");
  }
  // A scan moves on steadily once its tools run; one that stands still
  // waits for something that will not come.
  ASSERT_TRUE(WaitForStep(
      "scan", [&] { return !window.executing; }, kScanMs, [&] { return window.blocksread(); }, kScanStallMs))
      << "the scan never ended";
  // The scan can stop executing before both messages have been answered. Waiting for two also
  // makes the at(0) below valid.
  ASSERT_TRUE(WaitForStep(
      "end-of-scan messages", [&] { return messages->size() == 2; }, kWindowMs));
  EXPECT_EQ(messages->at(0), L::kCaption_Completed().toStdString());
  if (!saveAs.empty()) {
    // The file exists as soon as writing begins, so the saving task must have ended as well.
    ASSERT_TRUE(WaitForStep(
        "save", [&] { return !window.SavedResultsTaskRuns() && std::filesystem::exists(saveAs); }, kSaveMs))
        << "the results were not saved";
  }
  window.ShowFileCounts();
  Spin(300);
}

// The file row has to be present in the list, so its type folder must be expanded first: UserRoad
// expands the JPEG row and passes that row plus one.
void Preview(TallowmereWindow& window, int fileRow, const std::string& shot) {
  const std::string temporary = FS_TempFolder().POSIXPath().toStdString() + "/";
  const std::string owner = window.PreviewOwner().toStdString();
  auto previewMade = [&] {
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the next poll tries again.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporary, error))
      if (entry.path().filename().string().starts_with(owner) && entry.path().has_extension()) return true;
    return false;
  };
  window.ListBox1()->SetListIndex(fileRow);
  ASSERT_TRUE(WaitForStep("preview", previewMade, kPreviewMs)) << "no preview file was made";
  // The disappearance of path.txt is taken as the sign that the sibling has picked up the preview.
  ASSERT_TRUE(WaitForStep(
      "preview hand-off", [&] { return !std::filesystem::exists(temporary + "path.txt"); }, kSiblingMs))
      << "the preview sibling did not take the preview";
  // The sibling draws the picture in its own time; nothing here tells when.
  Spin(2500);
  ScreenShot(shot);
}

// Selects everything, salvages into folder and checks each deleted file by content and then by
// name. Files are matched by SHA-256, because renaming changes the name but not the bytes.
void SalvageAll(TallowmereWindow& window, const std::string& folder, const std::vector<ManifestFile>& deleted,
                const std::string& shot) {
  window._EditSelectAll_Action();
  ASSERT_TRUE(window.Get<PushButton>("PushButton1")->Enabled());
  const Messages messages = NewMessages();
  AnswerNextMessage(true, messages);  // rename the files? Yes
  TestHooks::AnswerNextDialog(String(folder));
  Click(*window.Get<PushButton>("PushButton1"));
  // Waits for the rename question to be answered and for the salvage to stop, in whichever order
  // they come. Until a salvage object exists, its progress counts as 0.
  ASSERT_TRUE(WaitForStep(
      "salvage", [&] { return messages->size() == 1 && !window.SalvageRuns(); }, kSalvageMs,
      [&] { return window.Salvage() ? window.Salvage()->BytesDone() : 0; }, kSalvageStallMs))
      << "the salvage never ended";
  // Having stopped is not enough: only the ending Completed passes.
  ASSERT_TRUE(window.Salvage() && window.Salvage()->Ending() == ExtractionDialogue::End::Completed)
      << "the salvage did not complete: " << messages->at(0);
  // The salvage makes its own subfolder, whose name begins with "Salvage ". Directory order is
  // unspecified, so the folder should hold just one of them.
  std::string made;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("Salvage ")) made = entry.path().string() + "/";
  ASSERT_FALSE(made.empty()) << "no salvage folder in " << folder;

  // sha256 -> the salvaged file's name, once the renaming has ended.
  std::map<std::string, std::string> salvaged;
  uint64_t named = 0;
  // Each poll hashes all salvaged files again, so it costs more the more there is. Files with
  // identical contents share one map entry, which keeps the name seen last.
  auto renamed = [&] {
    salvaged.clear();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(made))
      if (entry.is_regular_file()) salvaged[Sha256OfFile(entry.path().string())] = entry.path().filename().string();
    // A file without a hint counts once its contents are found. With one, the hint need only occur
    // somewhere in the name: "Song" would accept "Song 2.mp3".
    named = std::count_if(deleted.begin(), deleted.end(), [&](const ManifestFile& file) {
      const auto found = salvaged.find(file.sha256);
      return found != salvaged.end() &&
             (file.nameHint.empty() || found->second.find(file.nameHint) != std::string::npos);
    });
    return named == deleted.size();
  };
  // The result is not needed: a timeout is already recorded, and the loop below names each file at
  // fault. The progress function returns the count from the last poll, so it hashes nothing again.
  WaitForStep(
      "renaming", renamed, kRenameMs, [&] { return named; }, kRenameStallMs);
  ScreenShot(shot);
  for (const ManifestFile& file : deleted) {
    const auto found = salvaged.find(file.sha256);
    if (found == salvaged.end()) {
      ADD_FAILURE() << file.partition << ": " << file.path << " (" << file.size << " bytes) was not salvaged whole";
    } else if (!file.nameHint.empty()) {
      EXPECT_NE(found->second.find(file.nameHint), std::string::npos)
          << file.path << " was salvaged as \"" << found->second << "\", not under \"" << file.nameHint << "\"";
    }
  }
}

// Returns the titles of the modal windows shown during the import; none means that it went through
// without a question.
std::vector<String> Import(TallowmereWindow& window, const std::string& saved) {
  // The titles accumulate over the run, so the count beforehand marks where the import's own
  // begin: with 3 before and 4 after, only the fourth is returned.
  const size_t before = TestHooks::ModalTitles().size();
  auto shown = [&] {
    const std::vector<String> titles = TestHooks::ModalTitles();
    return std::vector<String>(titles.begin() + static_cast<std::ptrdiff_t>(before), titles.end());
  };
  TestHooks::AnswerNextDialog(String(saved));
  Click(*window.Get<PushButton>("PushButton4"));
  const bool ended = WaitForStep(
      "import",
      [&] {
        const bool idle = !window.SavedResultsTaskRuns() && window.OpenThread.State() == Thread::kNotRunning;
        // Right after the click everything may still be idle because nothing has begun, so found
        // files or a modal window are required as well.
        return idle && (!window.Files().Empty() || !shown().empty());
      },
      kImportMs);
  EXPECT_TRUE(ended) << "the import never ended";
  window.ShowFileCounts();
  return shown();
}

// Keeps the order in which the window iterates its files; UserRoad compares the imported records
// with the scanned ones in sequence, so order matters.
std::vector<Record> Records(TallowmereWindow& window) {
  std::vector<Record> records;
  const FoundFiles& files = window.Files();
  for (RecordId id : files)
    records.emplace_back(files.Start(id), files.Length(id), files.Type(id).toStdString(),
                         files.Extension(id).toStdString(), files.Source(id).toStdString());
  return records;
}

// Only rows at depth 0 are type folders; the file rows of an expanded folder lie deeper and are
// skipped, so expanding one does not change the result.
std::map<std::string, int> TypeCounts(TallowmereWindow& window) {
  std::map<std::string, int> counts;
  auto list = window.ListBox1();
  for (int row = 0; row < list->ListCount(); ++row)
    if (list->RowDepth(row) == 0)
      counts[list->Cell(row, ResultsList::kDescriptionColumn).toStdString()] =
          static_cast<int>(list->Cell(row, ResultsList::kCountColumn).toInt64());
  return counts;
}

}  // namespace e2e
