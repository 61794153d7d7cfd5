// The scan: its set-up, the Scan Shell's lines, the progress figures and the
// end of the scan.
#include <QTimer>

#include "core/Completion.h"
#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/StringRoutines.h"
#include "core/ToolLine.h"
#include "devices/DriveFunctions.h"
#include "platform/DevicePaths.h"
#include "scan/FreeSpaceMap.h"
#include "scan/ScanArguments.h"
#include "scan/ScanOutput.h"
#include "scan/ScanTexts.h"
#include "salvage/CustomFormatFile.h"
#include "salvage/PathsForTools.h"
#include "scan/TallowmereWindow.h"
#include "ui/progress/ProgressWindow.h"

namespace L = gKestrelmoorLanguageStrings;
using namespace gKestrelmoorGlobals1;

namespace {

void Log(const String& message) { LogModule::Application_Log(message); }

}  // namespace

void TallowmereWindow::InitialiseScan() {
  gAuthenticatedShell1.GotLine = [this](gAuthenticatedShell&, const String& line) {
    gAuthenticatedShell1_GotLine(line);
  };
  gAuthenticatedShell1.Done = [this](gAuthenticatedShell& shell) {
    // The shell ended (a crash, a refused password) while the scan ran. Seen
    // from the event loop, after a GotError that follows has told its reason.
    if (!executing || shell.IsRunning()) return;
    QTimer::singleShot(0, this, [this] {
      if (executing && !gAuthenticatedShell1.IsRunning()) EndScanEarly(ScanTexts::ScanStoppedEarly());
    });
  };
  gAuthenticatedShell1.GotError = [this](gAuthenticatedShell&, const String& message) { EndScanEarly(message); };
  Timer_CompletedScanning.SetAction([this] { Timer_CompletedScanning_Action(); });
  Bind("PushButton3", &PushButton::Action, &TallowmereWindow::PushButton3_Action);
  rootDevicePath_ = [](const String& bsdName) { return DevicePaths::RootDevicePath(bsdName, DevicePaths::Entry::Raw); };
}

void TallowmereWindow::PushButton3_Action(PushButton&) {
  // A second press while a scan runs changes nothing, not even the segment
  // the running scan is at.
  if (executing) return;
  // Only a stopped entire-device scan goes on with the results it has.
  if (!(ScanWholeDevice() && scanResumable_) && !MayReplaceResults()) return;
  rangesindex = 0;
  Log(L::kCaption_Salvage());
  Setup_PreCheck();
}

void TallowmereWindow::Setup_PreCheck() {
  Log("About to scan");
  if (ExclusiveTaskRuns()) return;
  const String source = rootDevicePath_(thedevice);
  if (source.empty()) {
    gDialogFunctions::Global_Dialog(ScanTexts::DeviceUnreadable(thedevice));
    return;
  }
  // Both go into the scanner's argument lines.
  if (PathsForTools::Refused(ShellModule::gCLIPath, PathsForTools::Role::ResourcesFolder) ||
      PathsForTools::Refused(TallowmereFunctions::CustomFormatFileForScanner(), PathsForTools::Role::CustomFormatFile))
    return;
  scanSource_ = source;
  Setup_StartFullScan();
}

bool TallowmereWindow::ScanWholeDevice() const { return Get<RadioButton>("RadioButton1", 1)->Value(); }

void TallowmereWindow::Setup_StartFullScan() {
  Log("Setup_StartFullScan 0");
  const bool wholeDevice = ScanWholeDevice();
  // Only an entire-device scan that was stopped before its end goes on where
  // it stopped; every other scan starts afresh.
  const bool resume = wholeDevice && scanResumable_ && !files_.Empty();
  scanResumable_ = false;
  if (!resume) Cleanup_Reset();
  if (pProgress) {
    pProgress->Close();
    pProgress = nullptr;
  }
  Log("Setup_StartFullScan 1");

  // Commands a stopped scan left queued must not run before this one's.
  gAuthenticatedShell1.commandslist.clear();
  executing = true;
  scanFinished_ = false;
  BadBlocks = 0;
  fataldiskerror = false;
  scancompleted = 0;
  scanlast = 0;
  devblockratio = 0;
  blankdata = String();
  DelvemarkLines1.clear();
  refusedBeforeScan_ = files_.RefusedCount();
  scanValues_ = ScanLineValues{.sizeText = device_.sizeText,
                               .blockSize = dablocksizeyo,
                               .flags = Get_MyFilter(),
                               .mediaKind = myformat,
                               .resourcesPath = ShellModule::gCLIPath,
                               .customFormatFile = String()};
  Log("Got Pattern Types");
  scanValues_.customFormatFile = TallowmereFunctions::CustomFormatFileForScanner();

  uint64_t total = devsize;
  if (!wholeDevice) {
    Log("About to scan freespace");
    gAuthenticatedShell1.commandslist.push_back(FreeSpaceMapCommand(gSudo, gCLIRoot, scanSource_));
    gAuthenticatedShell1.commandslist.push_back(SetupMarkerCommand());
    rangesmax = 0;
    scanskipped = 0;
  } else {
    Log("Setup_StartFullScan 2");
    rangesindex = 0;
    rangesmax = -1;
    scanskipped = resume ? Setup_GetOffset() : 0;
    // The length runs from this scan's own offset to the device's end.
    total = devsize - scanskipped;
    const String line = EntireDeviceLine(scanValues_, scanskipped, total);
    Log(" Command " + line);
    DelvemarkLines1.push_back(line);
    Log("About to scan the entire drive");
  }
  scanOrigin_ = scanskipped;
  blocksread = scanskipped;
  mUpdate();

  Log("Setup_StartFullScan ZZ9pluralZA");
  gAuthenticatedShell1.commandslist.push_back(ScannerCommand(gSudo, gCLIRoot, gSudoKill));
  UpdateTaskControls();
  // The shell starts first, so that it comes up while the progress window is
  // made; its lines are read once this returns to the event loop.
  gAuthenticatedShell1.Initialise();
  if (!executing) return;  // the shell could not even start
  pProgress = ProgressWindow::Open(true, total, L::kCaption_BadBlocks(), L::kCaption_Found(), this);
  // Stop ends the scan at once, not at the scanner's next line.
  std::weak_ptr<ProgressWindow> watched = pProgress;
  QObject::connect(pProgress.get(), &Window::closed, this, [this, watched] {
    auto progress = watched.lock();
    if (progress && progress == pProgress && progress->pCancelled) CancelScan();
  });
}

uint64_t TallowmereWindow::Setup_GetOffset() const { return std::min(ResumeOffset(files_), devsize); }

String TallowmereWindow::Get_MyFilter() const {
  return ScanFlags(TallowmereFunctions::gPrefs_SalvageFilter, Get<RadioButton>("RadioButton2", 1)->Value());
}

String TallowmereWindow::Process_WriteName() const { return SourceLine(scanSource_); }

void TallowmereWindow::Setup_NewSegment() {
  if (fataldiskerror) {
    rangesmax = 0;
    devblockratio = 0;
  }
  Log("SCANNING FROM THE START OF SEGMENT " + Str_Num(rangesindex));
  String line = "q";
  if (devblockratio > 0 && rangesindex < rangesmax) {
    auto segment = FreeSpaceMap::SegmentAt(ToolLine::View(blankdata), static_cast<uint64_t>(rangesindex), devsize);
    if (segment) {
      scanskipped = segment->start;
      scancompleted += scanlast;
      ++rangesindex;
      line = SegmentLine(scanValues_, segment->start, segment->length);
      scanlast = segment->length;
    } else {
      rangesmax = rangesindex;  // the map ends here
    }
  }
  gAuthenticatedShell1.WriteLine(line);
  Log(line);
}

void TallowmereWindow::gAuthenticatedShell1_GotLine(const String& text) {
  if (!pProgress || !executing) return;  // no scan: even a prompt stays unanswered
  if (pProgress->pCancelled) {
    CancelScan();
    return;
  }
  const std::string_view line = ToolLine::View(text);
  switch (ClassifyScanLine(line)) {
    case ScanLineKind::ArgumentPrompt:
      if (!DelvemarkLines1.empty()) {
        gAuthenticatedShell1.WriteLine(DelvemarkLines1.front());
        DelvemarkLines1.erase(DelvemarkLines1.begin());
      } else if (rangesindex < rangesmax) {
        Setup_NewSegment();
      } else {
        gAuthenticatedShell1.WriteLine("q");
      }
      break;
    case ScanLineKind::SourcePrompt:
      gAuthenticatedShell1.WriteLine(Process_WriteName());
      break;
    case ScanLineKind::QueueEnd:
      // The queue ran out: after "Finished" that is the normal end.
      if (!scanFinished_) EndScanEarly(ScanTexts::ScanStoppedEarly());
      break;
    case ScanLineKind::Progress:
      blocksread = ScanPosition(ToolLine::FieldNumber(line, 2), scanskipped, scancompleted, devsize);
      mUpdate();
      break;
    case ScanLineKind::BadBlocks:
      BadBlocks = static_cast<int32_t>(std::min<uint64_t>(ToolLine::FieldNumber(line, 3), INT32_MAX));
      break;
    case ScanLineKind::FileFound: {
      const FoundFileLine found = ReadFoundFileLine(line);
      Process_FoundFile(found.extension, found.type, found.start, found.length, found.source);
      break;
    }
    case ScanLineKind::Finished:
      scanFinished_ = true;
      Timer_CompletedScanning.SetMode(Timer::kModeSingle);
      break;
    case ScanLineKind::Question:
      gAuthenticatedShell1.WriteLine("0");
      break;
    case ScanLineKind::FatalDiskError:
      fataldiskerror = true;
      break;
    case ScanLineKind::MapBlockSize:
      devblockratio = ToolLine::FieldNumber(line, 3) / FreeSpaceMap::kSectorBytes;
      break;
    case ScanLineKind::MapSegments:
      blankdata = text;
      rangesmax = static_cast<int64_t>(std::min<uint64_t>(FreeSpaceMap::SegmentCount(line), INT64_MAX));
      break;
    case ScanLineKind::SetupDone:
      // The map is in. Its first segment goes out at the scanner's first
      // prompt: written now, it would reach bash before the scanner starts.
      mUpdate();
      if (devblockratio == 0 || rangesmax <= 0) NoFreeSpaceMap();
      break;
    case ScanLineKind::OtherScanner:
    case ScanLineKind::MapEmbeddedStart:
    case ScanLineKind::MapTotalBlocks:
    case ScanLineKind::Other:
      break;
  }
}

void TallowmereWindow::mUpdate() {
  disp_blocksread = blocksread > scanOrigin_ ? blocksread - scanOrigin_ : 0;
  disp_badblocks = BadBlocksText(BadBlocks, dablocksizeyo);
  disp_count = Str_Num(uint64_t{files_.Count()}, ",#");
}

void TallowmereWindow::StopScan() {
  executing = false;
  if (pProgress) {
    pProgress->Close();
    pProgress = nullptr;
  }
  gAuthenticatedShell1.KillYourself("Scan Shell");
  gAuthenticatedShell1.commandslist.clear();
  UpdateTaskControls();
}

void TallowmereWindow::CancelScan() {
  if (!executing) return;
  scanResumable_ = ScanWholeDevice() && blocksread < devsize;
  StopScan();
  ReportFilesLeftOut();
}

void TallowmereWindow::EndScanEarly(const String& message) {
  if (!executing) return;
  Log("The scan ended before the scanner finished");
  scanResumable_ = ScanWholeDevice() && blocksread < devsize;
  StopScan();
  ShowFileCounts();
  gDialogFunctions::Global_Dialog(message);
  ReportFilesLeftOut();
}

void TallowmereWindow::NoFreeSpaceMap() {
  Log("No free-space map for " + thedevice);
  StopScan();
  if (gDialogFunctions::Global_Dialog(ScanTexts::NoFreeSpaceMap(), L::kCaption_OK(), L::kCaption_Cancel())) {
    Get<RadioButton>("RadioButton1", 1)->SetValue(true);
    PushButton3_Action(*Get<PushButton>("PushButton3"));
  }
}

void TallowmereWindow::ReportFilesLeftOut() {
  const size_t leftOut = files_.RefusedCount() - refusedBeforeScan_;
  refusedBeforeScan_ = files_.RefusedCount();
  if (leftOut == 0) return;
  Log("Found files left out for their names: " + Str_Num(uint64_t{leftOut}));
  gDialogFunctions::Global_Dialog(ScanTexts::FilesLeftOut(leftOut));
}

void TallowmereWindow::Timer_CompletedScanning_Action() {
  if (pProgress) {
    pProgress->Close();
    pProgress = nullptr;
  }
  executing = false;
  gAuthenticatedShell1.KillYourself("Scan Thread");
  UpdateTaskControls();
  ShowFileCounts();
  if (fataldiskerror)
    gDialogFunctions::Global_Dialog(ScanTexts::ScanIncomplete());
  else
    Globals::Application_Completed(L::kCaption_Salvage(), gDriveFunctions::Str_NoteDevice(thedevice));
  ReportFilesLeftOut();
  Get<PushButton>("PushButton3")->SetDefault(false);
  Get<PushButton>("PushButton1")->SetDefault(true);
  if (gDialogFunctions::Global_Dialog(L::kText_SalvageSaveResults(), L::kCaption_OK(), L::kCaption_Cancel()))
    SaveResults();
}
