#include "ui/main/Window1.h"

#include <QCoreApplication>
#include <QTimer>

#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/Paths.h"
#include "platform/ShellCommand.h"
#include "platform/Thread.h"
#include "platform/gui/Application.h"

namespace L = gKestrelmoorLanguageStrings;
using namespace gKestrelmoorGlobals1;

namespace {

std::function<void(int)>& QuitHandler() {
  static std::function<void(int)> quit;
  return quit;
}

}  // namespace

void Window1::SetQuitHandler(std::function<void(int exitCode)> quit) { QuitHandler() = std::move(quit); }

Window1::Window1() : Window(Design(), Controls()) {
  if (AppBase* app = App()) SetMenuBar(app->GetMenuBar());

  Bind("buttons", &gCanvasButton::RefreshWindow, &Window1::buttons_RefreshWindow);
  Bind("buttons", &gCanvasButton::Open, &Window1::buttons_Open);
  Bind("buttons", &gCanvasButton::Action, &Window1::buttons_Action);
  Bind("caption", &StaticText::MouseDown, &Window1::caption_MouseDown);
  Bind("StaticText1", &StaticText::Open, &Window1::StaticText1_Open);

  DriveArbiter.DisableButtons = [this] { DriveArbiter_DisableButtons(); };
  DriveArbiter.BuildDriveList = [this] { DriveArbiter_BuildDriveList(); };
  DriveArbiter.UpdateList = [this] { DriveArbiter_UpdateList(); };
  OwnTimer(DriveArbiter);

  gDriveBuildDriveListClass1.SetPriority(5);
  gDriveBuildDriveListClass1.devonly = false;
  gDriveBuildDriveListClass1.nosmart = true;
  gDriveBuildDriveListClass1.mediatype = String();
  gDriveBuildDriveListClass1.allowcd = true;
  gDriveBuildDriveListClass1.volumeonly = false;
  gDriveBuildDriveListClass1.hidedevvolnames = false;
  gDriveBuildDriveListClass1.allowCDsubvolumes = false;
  gDriveBuildDriveListClass1.Start = [this] { gDriveBuildDriveListClass1_Start(); };
  gDriveBuildDriveListClass1.Complete = [this] { gDriveBuildDriveListClass1_Complete(); };
  gDriveBuildDriveListClass1.GotDevice = [this](int32_t index) { gDriveBuildDriveListClass1_GotDevice(index); };
  gDriveBuildDriveListClass1.GotQuantity = [this](int32_t count) { gDriveBuildDriveListClass1_GotQuantity(count); };

  Refresher.SetMode(Timer::kModeOff);
  Refresher.SetPeriod(1000);
  OwnTimer(Refresher);

  Shell1.KillWhenDone = true;
  Shell1.SetWindow(this);
  Shell1.GotLine = [this](gAuthenticatedShell& shell, const String& line) { Shell1_GotLine(shell, line); };

  AddMenuHandler("FileClose", &Window1::_FileClose_Action);
  AddMenuHandler("FileRescan", &Window1::_FileRescan_Action);
  AddMenuHandler("kCaptionFilekCaptionRescan", &Window1::_kCaptionFilekCaptionRescan_Action);
}

Window1::~Window1() {
  // The build's events write this window's controls.
  gDriveBuildDriveListClass1.Kill();
}

void Window1::Event_Open() {
  if (gCDBuild) MountDisks();
  gDriveFunctions::gDriveOldDriveCount = -1;
  // Tests the stored password once, asking for one when it is missing or
  // refused; the exit ends the shell once the listing has run.
  Shell1.commandslist.push_back(gSudo + "ls" + gSudoKill + ";exit");
  Shell1.Initialise();
}

// Boot-disc mode: every disk is mounted (read-only) before the first build.
// The numbers run from 0 up to and including the field count of the listing
// cut at the device directory, one more than the disks listed; a number
// without a disk only makes its own call fail.
void Window1::MountDisks() {
  ShellCommand shell;
  const String deviceDirectory = DeviceDirectory();
  shell.Execute("ls " + Str_EscapeChars(deviceDirectory) + "disk?");
  const int64_t fields = shell.Result().countFields(deviceDirectory);
  String commandLine;
  for (int64_t i = 0; i <= fields; ++i) {
    commandLine += "disktool -m disk" + String::FromInt(i) + ";";
    Thread::Yield();
  }
  commandLine += "mount";
  shell.Execute(commandLine);
}

void Window1::Shell1_GotLine(gAuthenticatedShell& shell, const String& line) {
  // The listing only served to test the password.
  (void)shell, (void)line;
}

bool Window1::Event_CancelClose(bool appQuitting) {
  // The same question for the close box, File > Close and the application's
  // quit; "Cancel" keeps the window and the run.
  closingForQuit_ = appQuitting;
  if (gDoQuit) return false;
  return !gDialogFunctions::Global_Dialog(L::kCaption_Areyousureyouwishtoquit(), L::kCaption_Quit(),
                                          L::kCaption_Cancel());
}

void Window1::Event_Close() {
  // Closed by the application's quit, which is ending the run already.
  if (closingForQuit_) return;
  // The quit closes every window, this one included; it runs once this
  // window has finished closing.
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    if (QuitHandler())
      QuitHandler()(0);
    else
      Application::Quit(0);
  });
}

bool Window1::_FileClose_Action() {
  Close();
  return false;
}

bool Window1::_FileRescan_Action() {
  gDriveFunctions::gDriveOldDeviceCount = -1;
  gDriveFunctions::gDriveOldDriveCount = -1;
  DriveArbiter.SetPeriod(1);
  return false;
}

bool Window1::_kCaptionFilekCaptionRescan_Action() {
  // No menu item has this name.
  gDriveFunctions::gDriveOldDriveCount = 0;
  return false;
}

void Window1::DriveArbiter_BuildDriveList() {
  // A build that has cleared its in-progress flag may still be running its
  // Complete event: a start now would be dropped, so the poller is told to
  // ask again at its next tick.
  if (gDriveBuildDriveListClass1.State() != Thread::kNotRunning) {
    gDriveFunctions::gDriveOldDriveCount = -1;
    return;
  }
  gDriveBuildDriveListClass1.Run();
}

void Window1::DriveArbiter_DisableButtons() {
  Get<gCanvasButton>("buttons", 2)->Disable(true);
  Get<PopupMenu>("PopupMenu1", 2)->SetEnabled(false);
  Thread::Yield();
}

void Window1::DriveArbiter_UpdateList() { UpdateData(); }

void Window1::gDriveBuildDriveListClass1_Start() {
  gDriveBuildDriveListClass1.minsize = 0.0;
  gDriveBuildDriveListClass1.maxsize = 0.0;
  Get<StaticText>("status")->SetText(L::kCaption_Searching());
  Get<ProgressBar>("progress")->SetMaximum(0);
}

void Window1::gDriveBuildDriveListClass1_GotQuantity(int32_t count) {
  Get<StaticText>("status")->SetText(L::kCaption_Searching());
  Get<ProgressBar>("progress")->SetMaximum(count);
}

void Window1::gDriveBuildDriveListClass1_GotDevice(int32_t index) {
  Get<StaticText>("status")->SetText(L::kCaption_Searching());
  Get<ProgressBar>("progress")->SetValue(index);
}

void Window1::gDriveBuildDriveListClass1_Complete() { UpdateData(); }
