// The salvage: the selected found files copied by the extraction tool into a
// new folder on another disk, then offered to the renaming sibling.
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/StringRoutines.h"
#include "core/ToolLine.h"
#include "platform/DevicePaths.h"
#include "platform/HeldFolder.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "salvage/PathsForTools.h"
#include "salvage/SalvageTexts.h"
#include "salvage/SiblingHandOff.h"
#include "ui/scan/TallowmereWindow.h"
#include "ui/progress/ProgressWindow.h"

namespace L = gKestrelmoorLanguageStrings;
using namespace gKestrelmoorGlobals1;

namespace {

void Log(const String& message) { LogModule::Application_Log(message); }

constexpr int kEndStepsDelayMs = 500;

}  // namespace

void TallowmereWindow::InitialiseSalvage() {
  gAuthenticatedShell3.GotLine = [this](gAuthenticatedShell&, const String& line) {
    gAuthenticatedShell3_GotLine(line);
  };
  gAuthenticatedShell3.Done = [this](gAuthenticatedShell& shell) {
    // The shell itself ended (a crash, a refused password) under the tool.
    if (SalvageRuns() && !shell.IsRunning()) EndSalvage(salvage_->ToolGone().stopTool);
  };
  gAuthenticatedShell3.GotError = [this](gAuthenticatedShell&, const String& message) {
    gDialogFunctions::Global_Dialog(message);
    if (SalvageRuns()) EndSalvage(salvage_->ToolGone().stopTool);
  };
  Bind("PushButton1", &PushButton::Action, &TallowmereWindow::PushButton1_Action);
  resolveSource_ = [](const String& source) { return DevicePaths::ResolveForRoot(source); };
  Timer_CompletedSalvage.SetAction([this] {
    Acting acting(this);
    Timer_CompletedSalvage_Action();
  });
  Timer_RanOutOfSpace.SetAction([this] {
    Acting acting(this);
    Timer_RanOutOfSpace_Action();
  });
  for (Timer* timer : {&Timer_CompletedSalvage, &Timer_RanOutOfSpace}) {
    timer->SetPeriod(kEndStepsDelayMs);
    OwnTimer(*timer);
  }
}

void TallowmereWindow::PushButton1_Action(PushButton&) {
  if (ExclusiveTaskRuns()) {
    gDialogFunctions::Global_Dialog(SalvageTexts::SalvageWhileBusy());
    return;
  }
  FileDialogOptions options;
  options.title = L::kText_SelectAFolderOnAnotherDrive();
  options.actionCaption = L::kCaption_Save();
  options.cancelCaption = L::kCaption_Cancel();
  const String chosen = Dialogs::SelectFolder(options);
  if (chosen.empty()) return;
  FolderItem folder(chosen);
  if (folder.IsAlias()) folder = folder.ResolveAlias();
  // Held from here on: the guard judges the folder opened, and everything
  // the salvage makes is made in that very folder.
  int error = FileError::None;
  std::optional<HeldFolder> held = folder.Directory() ? HeldFolder::Open(folder.POSIXPath(), &error) : std::nullopt;
  if (!held) {
    gDialogFunctions::Global_Dialog(SalvageTexts::OutputFolderGone(chosen));
    return;
  }
  Output_Folder = folder;
  chosenFolder_ = std::move(held);
  Thread_GeneralSalvage_Run();
}

SalvageJob TallowmereWindow::TakeSalvageJob() const {
  // A file named by several selected rows (a file inside a selected folder)
  // is written once, and files go out in the order of their starts.
  std::unordered_set<RecordId> chosen;
  auto list = ListBox1();
  for (int row = 0; row < list->ListCount(); ++row)
    if (list->Selected(row))
      for (RecordId id : RowRecords(row)) chosen.insert(id);
  SalvageJob job;
  for (RecordId id : files_)
    if (chosen.contains(id))
      job.push_back({.start = files_.Start(id),
                     .length = files_.Length(id),
                     .source = files_.Source(id),
                     .type = files_.Type(id),
                     .extension = files_.Extension(id),
                     .record = id});
  return job;
}

void TallowmereWindow::Thread_GeneralSalvage_Run() {
  std::optional<HeldFolder> chosen = std::exchange(chosenFolder_, std::nullopt);
  if (!chosen) return;
  // Every output path begins with the folder's and goes to the tool as a line.
  if (PathsForTools::Refused(chosen->Path(), PathsForTools::Role::OutputFolder) ||
      PathsForTools::Refused(chosen->RealPath(), PathsForTools::Role::OutputFolder))
    return;
  SalvageJob job = TakeSalvageJob();
  // Each source becomes the block device a root tool may read; the disks of
  // all of them, and of the scanned device, must differ from the output's.
  std::unordered_map<std::string, String> devices;
  const String scanned = rootDevicePath_(thedevice);
  if (!scanned.empty()) devices[scanned.bytes()] = scanned;
  size_t unreadable = 0;
  std::erase_if(job, [&](SalvageItem& item) {
    item.source = resolveSource_(item.source);
    if (item.source.empty()) return ++unreadable, true;
    devices[item.source.bytes()] = item.source;
    return false;
  });
  for (const auto& [path, device] : devices) {
    const auto placement = DiskIdentity::FolderPlacement(chosen->DescriptorPath(), device, diskResolver_);
    if (placement == DiskIdentity::Placement::OtherDisk) continue;
    Log("No salvage into " + Output_Folder.POSIXPath() + ": it is not known to lie off " + device);
    gDialogFunctions::Global_Dialog(placement == DiskIdentity::Placement::SameDisk
                                        ? L::kText_CannotSaveToSalvagedDisk()
                                        : SalvageTexts::OutputFolderUnknown());
    return;
  }

  String problem;
  auto output = SalvageOutput::Create(std::move(*chosen), QDateTime::currentDateTime(), &problem);
  if (!output) {
    Log(problem);
    gDialogFunctions::Global_Dialog(problem);
    return;
  }
  salvageOutput_ = std::make_shared<SalvageOutput>(std::move(*output));
  Output_Folder = salvageOutput_->Folder();
  Log("Salvaging " + String::FromUInt(job.size()) + " files into " + Output_Folder.POSIXPath());
  if (unreadable > 0) gDialogFunctions::Global_Dialog(SalvageTexts::SourcesUnreadable(unreadable));
  if (job.empty()) return;

  files_.ClearFlags();
  for (const SalvageItem& item : job) files_.SetSelected(item.record, true);
  salvage_ = std::make_unique<ExtractionDialogue>(
      std::move(job), dablocksizeyo, [this, output = salvageOutput_](const SalvageItem& item) {
        ExtractionDialogue::OutputFile file = output->MakeFile(item, filecounter);
        if (file.path.empty()) Log((file.folderMoved ? "Stopped: " : "Skipped: ") + file.problem);
        return file;
      });
  salvageProgress_ =
      ProgressWindow::Open(true, TotalBytes(salvage_->Job()), L::kCaption_Completed(), L::kCaption_Found(), this);
  // Stop ends the salvage at once, not at the tool's next line.
  std::weak_ptr<ProgressWindow> watched = salvageProgress_;
  QObject::connect(salvageProgress_.get(), &Window::closed, this, [this, watched] {
    Acting acting(this);
    auto progress = watched.lock();
    if (progress && progress == salvageProgress_ && progress->pCancelled) StopSalvage();
  });
  sUpdate();
  salvageProgress_->mShowNow();
  UpdateTaskControls();
  gAuthenticatedShell3.commandslist.clear();
  gAuthenticatedShell3.commandslist.push_back(ExtractionDialogue::Command(gSudo, gCLIRoot, gSudoKill));
  gAuthenticatedShell3.Initialise();
}

void TallowmereWindow::gAuthenticatedShell3_GotLine(const String& line) {
  if (!SalvageRuns() || gAuthenticatedShell::IsAuthenticationMarker(line)) return;
  const ExtractionDialogue::Reply reply = salvage_->OnLine(ToolLine::View(line));
  if (reply.answer) gAuthenticatedShell3.WriteLine(*reply.answer);
  if (reply.ended) EndSalvage(reply.stopTool);
}

void TallowmereWindow::StopSalvage() {
  if (!SalvageRuns()) return;
  Log("The salvage was stopped");
  EndSalvage(salvage_->Stop().stopTool);
}

void TallowmereWindow::EndSalvage(bool stopTool, bool report) {
  if (stopTool) {
    gAuthenticatedShell3.KillYourself("Harvest Shell");
    gAuthenticatedShell3.commandslist.clear();
  }
  RemoveFilesHoldingNothing();
  for (size_t index : salvage_->BegunItems()) {
    const RecordId id = salvage_->Job()[index].record;
    if (files_.Has(id)) files_.SetDone(id, true);
  }
  if (salvageProgress_) {
    salvageProgress_->Close();
    salvageProgress_ = nullptr;
  }
  Log("The salvage ended: " + String::FromUInt(salvage_->Salvaged()) + " of " +
      String::FromUInt(salvage_->Job().size()) + " files complete");
  UpdateTaskControls();
  if (!report) return;
  Timer& next = salvage_->Ending() == ExtractionDialogue::End::DiskFull ? Timer_RanOutOfSpace : Timer_CompletedSalvage;
  next.SetMode(Timer::kModeSingle);
}

void TallowmereWindow::RemoveFilesHoldingNothing() {
  // A file with not one byte of its found file in it (never written to, or
  // zeros alone where nothing could be read) is not kept: the report tells
  // of it instead, and names only the files that are there.
  for (const String& shown : salvage_->FilesToLookAt())
    if (salvageOutput_ && salvageOutput_->RemoveIfHoldsNothing(shown)) salvage_->FileRemoved(shown);
}

void TallowmereWindow::Timer_CompletedSalvage_Action() {
  if (!salvage_ || SalvageRuns()) return;
  gAuthenticatedShell3.KillYourself("Harvest Shell");
  const String report = SalvageTexts::EndReport(*salvage_);
  // The files went where the folder was; its path now leads elsewhere, where
  // nothing is to be renamed or shown.
  if (salvage_->Ending() == ExtractionDialogue::End::Completed && salvageOutput_ && !salvageOutput_->StillAtItsPath()) {
    gDialogFunctions::Global_Dialog(SalvageTexts::OutputFolderMoved(Output_Folder) + "\r\r" +
                                    SalvageTexts::FilesSalvaged(*salvage_));
    return;
  }
  // Renaming is offered for files that were salvaged whole, and only then.
  if (salvage_->Ending() != ExtractionDialogue::End::Completed || salvage_->Salvaged() == 0) {
    if (!report.empty()) gDialogFunctions::Global_Dialog(report);
    return;
  }
  const String question =
      report.empty() ? SalvageTexts::SalvageDone(*salvage_, Output_Folder) + "\r\r" + L::kText_SalvageWantToRename()
                     : report + "\r\r" + SalvageTexts::RenameQuestion();
  if (gDialogFunctions::Global_Dialog(question, L::kCaption_OK(), L::kCaption_Cancel()))
    TallowmereFunctions::Salvage_RenameFiles(Output_Folder, frameGeometry());
  else
    ShowOutputFolder();
}

void TallowmereWindow::ShowOutputFolder() {
  if (!Desktop::OpenFile(Output_Folder.POSIXPath()))
    gDialogFunctions::Global_Dialog(SalvageTexts::OutputFolderNotShown(Output_Folder));
}

void TallowmereWindow::Timer_RanOutOfSpace_Action() {
  if (!salvage_ || SalvageRuns()) return;
  gDialogFunctions::Global_Dialog(SalvageTexts::EndReport(*salvage_));
}

void TallowmereWindow::sUpdate() {
  if (!salvageProgress_ || !salvage_) return;
  // "Completed" counts the output files begun, the one being written included.
  salvageProgress_->mUpdate(salvage_->BytesDone(), Str_Num(uint64_t{salvage_->Begun()}, "#"),
                            Str_Num(uint64_t{files_.Count()}, ",#"), String());
}

void TallowmereWindow::CloseSalvage() {
  if (SalvageRuns()) {
    salvage_->Stop();
    // The files that hold nothing are looked at once the tool is stopped,
    // and again once it is gone: it may still be ending. The window may be
    // gone by then; the output folder stays held for the second look.
    std::vector<String> looked = salvage_->FilesToLookAt();
    auto removeAgain = [output = salvageOutput_, looked] {
      for (const String& shown : looked) output->RemoveIfHoldsNothing(shown);
    };
    gAuthenticatedShell3.KillYourself("Harvest Shell", removeAgain);
    gAuthenticatedShell3.commandslist.clear();
    EndSalvage(false, false);
    // The window goes, but what the salvage did is still told.
    const String report = SalvageTexts::EndReport(*salvage_);
    if (!report.empty()) gDialogFunctions::Global_Dialog(report);
  }
  if (salvageProgress_) {
    salvageProgress_->Close();
    salvageProgress_ = nullptr;
  }
}
