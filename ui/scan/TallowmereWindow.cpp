// The scan window's life cycle: construction from a device, opening,
// closing, keys and menus.
#include "ui/scan/TallowmereWindow.h"

#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/Background.h"
#include "platform/ChildProcess.h"
#include "platform/VolumeServices.h"
#include "platform/gui/Frontmost.h"
#include "salvage/CustomFormatFile.h"
#include "salvage/SiblingHandOff.h"
#include "scan/ScanTexts.h"
#include "ui/progress/ProgressWindow.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

// Every scan window starts with these category flags.
const String kScanCategories = "00010";

constexpr int kFrontAgainMs = 3000;
constexpr int kDisplayPushMs = 2000;

// The key codes of the arrow keys as the window's key handler gets them.
constexpr unsigned char kUpArrow = 30, kDownArrow = 31;

// Everything but the volume format, which needs the device read (see
// Constructor).
ScanDeviceAnswers AskAboutDevice(const String& bsdName) {
  ScanDeviceAnswers answers;
  answers.hasHFS = gDriveFunctions::gDrive_CheckForHFS(bsdName);
  FolderItem volume = gKestrelmoorGlobals1::FS_FindVolume(bsdName);
  answers.hasVolume = !volume.IsNull();
  if (answers.hasVolume) answers.volumeName = volume.Name();
  return answers;
}

}  // namespace

TallowmereWindow::TallowmereWindow()
    : Window(Design(), Controls()), previewOwner_(TallowmereFunctions::Salvage_NewPreviewOwner()) {
  if (AppBase* app = App()) SetMenuBar(app->GetMenuBar());
  Bind("PushButton2", &PushButton::Open, &TallowmereWindow::PushButton2_Open);
  Bind("PushButton2", &PushButton::Action, &TallowmereWindow::PushButton2_Action);
  AddMenuHandler("FileClose", &TallowmereWindow::_FileClose_Action);
  AddMenuHandler("EditSelectAll", &TallowmereWindow::_EditSelectAll_Action);

  for (gAuthenticatedShell* shell : {&gAuthenticatedShell1, &gAuthenticatedShell2, &gAuthenticatedShell3}) {
    shell->KillWhenDone = true;
    shell->SetWindow(this);
  }
  gAuthenticatedShell1.Task = ScanTexts::ScanTask();
  gAuthenticatedShell2.Task = ScanTexts::PreviewTask();
  gAuthenticatedShell3.Task = ScanTexts::SalvageTask();

  Timer1.SetAction([this] { Timer1_Action(); });
  Timer1.SetPeriod(kFrontAgainMs);
  Timer1.SetMode(Timer::kModeSingle);
  disp_updatetimer.SetAction([this] { disp_updatetimer_Action(); });
  disp_updatetimer.SetPeriod(kDisplayPushMs);
  disp_updatetimer.SetMode(Timer::kModeMultiple);
  for (Timer* timer : {&Timer1, &disp_updatetimer, &Timer_CompletedScanning}) OwnTimer(*timer);
  InitialiseScan();
  InitialiseResultsList();
  InitialiseSavedResults();
  InitialisePreview();
  InitialiseSalvage();
}

TallowmereWindow::~TallowmereWindow() = default;

bool TallowmereWindow::Constructor(const String& deviceName) {
  auto record = gDriveFunctions::Drives().GetItem(deviceName);
  if (!record) {
    // Gone between the choice in the main window and now: there is nothing
    // to scan, so no window.
    LogModule::Application_Log("Scan window: no device " + deviceName);
    StopOwnedTimers();
    gDialogFunctions::Global_Dialog(ScanTexts::DeviceGone(deviceName));
    return false;
  }
  ScanDeviceAnswers answers = AskAboutDevice(deviceName);
  device_ = DescribeScanDevice(deviceName, *record, answers);
  thedevice = device_.name;
  dablocksizeyo = device_.blockSize;
  devsize = device_.size;
  myformat = device_.mediaKind;
  SetTitle(device_.constructedTitle);

  // Until the format is known (below), only the entire device.
  auto freeSpace = Get<RadioButton>("RadioButton1", 0);
  auto entireDevice = Get<RadioButton>("RadioButton1", 1);
  freeSpace->SetEnabled(false);
  entireDevice->SetEnabled(false);
  freeSpace->SetValue(false);
  entireDevice->SetValue(true);

  TallowmereFunctions::gPrefs_SalvageFilter = kScanCategories;
  ShowCountText();
  Show();
  // The volume format is read from the device, and a failing disk may take
  // many seconds to answer: the window answers meanwhile, offering the entire
  // device until the format tells whether its free space can be mapped.
  AskInBackground<String>(
      *this,
      [deviceName, environment = ChildEnvironment()] {
        return gKestrelmoorGlobals1::FS_GetVolumeFormat(deviceName, environment);
      },
      [this, record, answers](String format) mutable {
        answers.volumeFormat = format;
        TakeVolumeFormat(DescribeScanDevice(thedevice, *record, answers).freeSpaceScan);
      });
  return true;
}

void TallowmereWindow::TakeVolumeFormat(bool freeSpaceScan) {
  formatKnown_ = true;
  if (!freeSpaceScan) return;
  device_.freeSpaceScan = true;
  // Free space is what a mappable volume is scanned for unless the user
  // chose otherwise; a scan begun meanwhile keeps its area.
  if (!executing && scan_.Serial() == 0) Get<RadioButton>("RadioButton1", 0)->SetValue(true);
  UpdateTaskControls();
}

void TallowmereWindow::Event_Open() {
  TallowmereFunctions::Salvage_PrelaunchSubApps();
  TallowmereFunctions::gPrefs_SalvageFilter = kScanCategories;
  SetTitle(device_.title);
}

void TallowmereWindow::PushButton2_Open(PushButton& button) {
  // The format manager is not offered from a scan window: scans look for
  // every format.
  button.SetVisible(false);
  ShareTheChoicesColumn();
}

void TallowmereWindow::Timer1_Action() {
  if (!SetFrontmostMBS(true)) LogModule::Application_Log("The window system keeps the application from the front");
}

void TallowmereWindow::disp_updatetimer_Action() {
  if (pProgress) pProgress->mUpdate(disp_blocksread, disp_badblocks, disp_count, String());
  sUpdate();
}

void TallowmereWindow::Event_Close() {
  if (pProgress) {
    pProgress->Close();
    pProgress = nullptr;
  }
  CloseSalvage();
  scan_.Stop();
  Timer_CompletedScanning.SetMode(Timer::kModeOff);
  gAuthenticatedShell1.KillYourself("Scan Shell");
  // The previews go now, and again once the preview's scanner is gone: one
  // still ending could make its file again.
  gAuthenticatedShell2.KillYourself("Preview Shell",
                                    [owner = previewOwner_] { TallowmereFunctions::Salvage_RemovePreview(owner); });
  gAuthenticatedShell3.KillYourself("Harvest Shell");
  TallowmereFunctions::Salvage_RemovePreview(previewOwner_);
  executing = false;
  StopSavedResultsTasks();
}

bool TallowmereWindow::Event_KeyDown(const String& key) {
  if (key.len() != 1) return false;
  auto list = ListBox1();
  const int index = list->ListIndex();
  if (key.asc() == kUpArrow) {
    if (index > 0) list->SetListIndex(index - 1);
  } else if (key.asc() == kDownArrow) {
    if (index < list->ListCount() - 1) list->SetListIndex(index + 1);
  }
  return false;
}

bool TallowmereWindow::_FileClose_Action() {
  Close();
  return false;
}

bool TallowmereWindow::_EditSelectAll_Action() {
  auto list = ListBox1();
  for (int row = 0; row < list->ListCount(); ++row) list->SetSelected(row, true);
  return false;
}

bool TallowmereWindow::ExclusiveTaskRuns() const { return executing || SavedResultsTaskRuns() || SalvageRuns(); }

void TallowmereWindow::UpdateTaskControls() {
  const bool idle = !ExclusiveTaskRuns();
  Get<PushButton>("PushButton3")->SetEnabled(idle);
  Get<PushButton>("PushButton4")->SetEnabled(idle);
  // The area is the running scan's: it is taken when the scan starts.
  for (int index : {0, 1}) Get<RadioButton>("RadioButton1", index)->SetEnabled(device_.freeSpaceScan && !executing);
}
