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
#include "ui/scan/TallowmereWindow.h"
#include "ui/progress/ProgressWindow.h"

namespace L = gKestrelmoorLanguageStrings;
using namespace gKestrelmoorGlobals1;

namespace {

void Log(const String& message) { LogModule::Application_Log(message); }

// The end steps wait this long for the shell's queue to end after the
// scanner's "Finished"; normally the end comes first and they run at once.
constexpr int kEndStepsWaitMs = 500;

}  // namespace

void TallowmereWindow::InitialiseScan() {
  gAuthenticatedShell1.GotLine = [this](gAuthenticatedShell&, String& line) {
    gAuthenticatedShell1_GotLine(std::move(line));
  };
  gAuthenticatedShell1.Done = [this](gAuthenticatedShell& shell) {
    // The shell ended (a crash, a refused password) while the scan ran. Seen
    // from the event loop, after a GotError that follows has told its reason.
    if (!executing || shell.IsRunning()) return;
    QTimer::singleShot(0, this, [this] {
      Acting acting(this);
      if (!executing || gAuthenticatedShell1.IsRunning()) return;
      const ScanDialogue::Reply reply = scan_.ToolGone();
      if (reply.finishNow) {
        ArmEndSteps(0);
      } else if (reply.ended) {
        EndScanEarly(ScanTexts::ScanStoppedEarly());
      }
    });
  };
  gAuthenticatedShell1.GotError = [this](gAuthenticatedShell&, const String& message) {
    if (!executing) return;
    scan_.ToolGone();
    EndScanEarly(message);
  };
  Timer_CompletedScanning.SetAction([this] {
    Acting acting(this);
    Timer_CompletedScanning_Action();
  });
  Bind("PushButton3", &PushButton::Action, &TallowmereWindow::PushButton3_Action);
  rootDevicePath_ = [](const String& bsdName) { return DevicePaths::RootDevicePath(bsdName, DevicePaths::Entry::Raw); };
}

void TallowmereWindow::PushButton3_Action(PushButton&) {
  // A second press while a scan runs changes nothing, not even the segment
  // the running scan is at.
  if (executing) return;
  // Only a stopped entire-device scan goes on with the results it has.
  if (!(ScanWholeDevice() && scan_.Resumable() && !files_.Empty()) && !MayReplaceResults()) return;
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
  // The area is taken now; the radios stay disabled while the scan runs.
  const ScanDialogue::Area area = ScanWholeDevice() ? ScanDialogue::Area::EntireDevice : ScanDialogue::Area::FreeSpace;
  // Only an entire-device scan that stopped before its end goes on where it
  // stopped, and only over its own records; every other scan starts afresh.
  const bool resume = area == ScanDialogue::Area::EntireDevice && scan_.Resumable() && !files_.Empty();
  if (pProgress) {
    pProgress->Close();
    pProgress = nullptr;
  }
  Log("Setup_StartFullScan 1");

  // Commands a stopped scan left queued must not run before this one's.
  gAuthenticatedShell1.commandslist.clear();
  Timer_CompletedScanning.SetMode(Timer::kModeOff);
  executing = true;
  ScanDialogue::Plan plan{.area = area,
                          .deviceSize = devsize,
                          .offset = resume ? Setup_GetOffset() : 0,
                          .values = ScanLineValues{.sizeText = device_.sizeText,
                                                   .blockSize = dablocksizeyo,
                                                   .flags = Get_MyFilter(),
                                                   .mediaKind = myformat,
                                                   .resourcesPath = ShellModule::gCLIPath,
                                                   .customFormatFile = String()},
                          .devicePath = scanSource_};
  Log("Got Pattern Types");
  plan.values.customFormatFile = TallowmereFunctions::CustomFormatFileForScanner();
  // The records the scan replaces go once its tools speak (the dialogue says when).
  scan_.Begin(plan, resume);
  refusedBeforeScan_ = files_.RefusedCount();

  uint64_t total = devsize;
  if (area == ScanDialogue::Area::FreeSpace) {
    Log("About to scan freespace");
    gAuthenticatedShell1.commandslist.push_back(FreeSpaceMapCommand(gSudo, gCLIRoot, scanSource_));
    gAuthenticatedShell1.commandslist.push_back(SetupMarkerCommand());
  } else {
    Log("Setup_StartFullScan 2");
    // The length runs from this scan's own offset to the device's end.
    total = devsize - scanskipped();
    Log(" Command " + scan_.WaitingLines().front());
    Log("About to scan the entire drive");
  }
  scanOrigin_ = scanskipped();
  mUpdate();

  Log("Setup_StartFullScan ZZ9pluralZA");
  gAuthenticatedShell1.commandslist.push_back(ScannerCommand(gSudo, gCLIRoot, gSudoKill));
  UpdateTaskControls();
  // The shell starts first, so that it comes up while the progress window is
  // made; its lines are read once this returns to the event loop.
  gAuthenticatedShell1.Initialise();
  if (!executing) return;  // the shell could not even start
  pProgress = ProgressWindow::Open(true, total, L::kCaption_BadBlocks(), L::kCaption_Found(), this);
  progressShown_ = false;
  ShowFiguresNow();
  // Stop ends the scan at once, not at the scanner's next line.
  std::weak_ptr<ProgressWindow> watched = pProgress;
  QObject::connect(pProgress.get(), &Window::closed, this, [this, watched] {
    Acting acting(this);
    auto progress = watched.lock();
    if (progress && progress == pProgress && progress->pCancelled) CancelScan();
  });
}

uint64_t TallowmereWindow::Setup_GetOffset() const { return std::min(ResumeOffset(files_), devsize); }

String TallowmereWindow::Get_MyFilter() const {
  return ScanFlags(TallowmereFunctions::gPrefs_SalvageFilter, Get<RadioButton>("RadioButton2", 1)->Value());
}

String TallowmereWindow::Process_WriteName() const { return SourceLine(scanSource_); }

void TallowmereWindow::gAuthenticatedShell1_GotLine(String text) {
  if (!executing || !scan_.Busy()) return;  // no scan: even a prompt stays unanswered
  if (pProgress && pProgress->pCancelled) {
    CancelScan();
    return;
  }
  CarryOut(scan_.OnLineToKeep(std::move(text)));
}

void TallowmereWindow::CarryOut(const ScanDialogue::Reply& reply) {
  if (reply.replaceRecords) Cleanup_Reset();
  if (reply.found)
    Process_FoundFile(reply.found->extension, reply.found->type, reply.found->start, reply.found->length,
                      reply.found->source);
  if (reply.progress) {
    mUpdate();
    // The display timer pushes every two seconds; a short scan would end
    // before its first figures ever showed.
    if (!progressShown_) ShowFiguresNow();
    progressShown_ = true;
  }
  if (reply.finishing) ArmEndSteps(kEndStepsWaitMs);
  if (reply.finishNow) ArmEndSteps(0);
  if (reply.ended) {
    EndScan();
    return;
  }
  // Last: a write the shell cannot take ends the scan (GotError).
  if (reply.answer) {
    gAuthenticatedShell1.WriteLine(*reply.answer);
    if (scan_.ScanArea() == ScanDialogue::Area::FreeSpace) Log(*reply.answer);
  }
}

// The end steps run from the event loop, for this scan only: a Stop or a new
// scan meanwhile leaves them without effect.
void TallowmereWindow::ArmEndSteps(int delayMs) {
  endStepsFor_ = scan_.Serial();
  Timer_CompletedScanning.SetMode(Timer::kModeOff);
  Timer_CompletedScanning.SetPeriod(delayMs);
  Timer_CompletedScanning.SetMode(Timer::kModeSingle);
}

void TallowmereWindow::ShowFiguresNow() {
  if (!pProgress) return;
  pProgress->mUpdate(disp_blocksread, disp_badblocks, disp_count, String());
  pProgress->mShowNow();
}

void TallowmereWindow::mUpdate() {
  const uint64_t position = blocksread();
  disp_blocksread = position > scanOrigin_ ? position - scanOrigin_ : 0;
  disp_badblocks = BadBlocksText(BadBlocks(), dablocksizeyo);
  disp_count = Str_Num(uint64_t{files_.Count()}, ",#");
}

void TallowmereWindow::StopScan() {
  executing = false;
  Timer_CompletedScanning.SetMode(Timer::kModeOff);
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
  scan_.Stop();
  StopScan();
  ReportFilesLeftOut();
}

void TallowmereWindow::EndScanEarly(const String& message) {
  if (!executing) return;
  Log("The scan ended before the scanner finished");
  StopScan();
  ShowFileCounts();
  const String toolText = scan_.ErrorText();
  gDialogFunctions::Global_Dialog(toolText.empty() ? message : message + "\r\r" + toolText);
  ReportScanNotes();
  ReportFilesLeftOut();
}

// The dialogue ended the scan at a line: carry out what its end says.
void TallowmereWindow::EndScan() {
  switch (scan_.Ending()) {
    case ScanDialogue::End::Failed:
      Log("The scanner refused the scan: " + scan_.ErrorText());
      StopScan();
      gDialogFunctions::Global_Dialog(ScanTexts::ScanFailed(scan_.ErrorText()));
      ReportScanNotes();
      break;
    case ScanDialogue::End::NoMap:
      Log("No free-space map for " + thedevice);
      OfferEntireDevice(ScanTexts::NoFreeSpaceMap(scan_.ErrorText()));
      break;
    case ScanDialogue::End::NoFreeSpace:
      Log("No free space on " + thedevice);
      OfferEntireDevice(ScanTexts::NoFreeSpace());
      break;
    case ScanDialogue::End::BadMap:
      Log("The free-space map of " + thedevice + " does not hold what its count says");
      OfferEntireDevice(
          scan_.MapCountReadable()
              ? ScanTexts::MapShorterThanCount(static_cast<uint64_t>(scan_.SegmentCount()), scan_.MapSegmentsHeld())
              : ScanTexts::MapCountUnreadable());
      break;
    case ScanDialogue::End::ToolEnded:
      EndScanEarly(ScanTexts::ScanStoppedEarly());
      break;
    default:
      StopScan();
      break;
  }
}

void TallowmereWindow::OfferEntireDevice(const String& message) {
  StopScan();
  if (gDialogFunctions::Global_Dialog(message, L::kCaption_OK(), L::kCaption_Cancel())) {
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

// What the scanner said on the way that the end message does not: the error
// lines it went on past, its warnings and the files it placed past the
// device's end.
void TallowmereWindow::ReportScanNotes() {
  const bool errorsToldAlready = scan_.Ending() == ScanDialogue::End::Failed && scan_.ErrorText().empty();
  if (scan_.ErrorLineCount() > 0 && !errorsToldAlready) {
    for (const String& error : scan_.ErrorLines()) Log("Scanner error: " + error);
    gDialogFunctions::Global_Dialog(ScanTexts::ScannerErrors(scan_.ErrorLines(), scan_.ErrorLineCount()));
  }
  if (!scan_.Warnings().empty()) {
    for (const String& warning : scan_.Warnings()) Log("Scanner warning: " + warning);
    gDialogFunctions::Global_Dialog(ScanTexts::ScannerWarnings(scan_.Warnings()));
  }
  if (scan_.FilesPastEnd() > 0) {
    Log("Found files past the device's end: " + Str_Num(scan_.FilesPastEnd()));
    gDialogFunctions::Global_Dialog(ScanTexts::FilesPastEnd(scan_.FilesPastEnd()));
  }
}

void TallowmereWindow::Timer_CompletedScanning_Action() {
  if (endStepsFor_ != scan_.Serial()) return;
  const ScanDialogue::End end = scan_.Finish();
  if (end == ScanDialogue::End::None) return;
  if (pProgress) {
    pProgress->Close();
    pProgress = nullptr;
  }
  executing = false;
  gAuthenticatedShell1.KillYourself("Scan Thread");
  UpdateTaskControls();
  ShowFileCounts();
  if (end == ScanDialogue::End::Failed) {
    // The scanner refused every line: nothing was read, nothing to save.
    Log("The scanner refused every part of the scan");
    gDialogFunctions::Global_Dialog(
        ScanTexts::ScanFailed(ScanTexts::ErrorLinesText(scan_.ErrorLines(), scan_.ErrorLineCount())));
    ReportScanNotes();
    ReportFilesLeftOut();
    return;
  }
  const String badBlocks = ScanTexts::BadBlocksMet(BadBlocks(), BadBlocksText(BadBlocks(), dablocksizeyo));
  if (end == ScanDialogue::End::Incomplete) {
    const String incomplete = ScanTexts::ScanIncomplete(scan_.ErrorText());
    gDialogFunctions::Global_Dialog(badBlocks.empty() ? incomplete : incomplete + "\r\r" + badBlocks);
  } else {
    Globals::Application_Completed(L::kCaption_Salvage(), gDriveFunctions::Str_NoteDevice(thedevice), badBlocks);
  }
  ReportScanNotes();
  ReportFilesLeftOut();
  Get<PushButton>("PushButton3")->SetDefault(false);
  Get<PushButton>("PushButton1")->SetDefault(true);
  if (gDialogFunctions::Global_Dialog(L::kText_SalvageSaveResults(), L::kCaption_OK(), L::kCaption_Cancel()))
    SaveResults();
}
