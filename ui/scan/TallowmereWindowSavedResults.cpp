// Saving the found files to a results file and importing such a file.
//
// A save takes the found files as they are when it starts and writes them to
// a new file beside the chosen one, renamed over it only once every byte is
// on the disk: a full disk, an error or Stop leave the file saved before as
// it was. An import reads the whole file before it changes anything: a
// damaged file, a cancelled question or Stop leave the results listed before.
// Both run in a cooperative thread of the window and give way to the event
// loop every few milliseconds.
#include <chrono>

#include "core/DeviceExtent.h"
#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/StringRoutines.h"
#include "core/ThreadRun.h"
#include "devices/DriveFunctions.h"
#include "platform/BinaryStream.h"
#include "platform/DevicePaths.h"
#include "platform/SafeReplace.h"
#include "platform/gui/Dialogs.h"
#include "results/SavedResultsChecks.h"
#include "results/SavedResultsFormat.h"
#include "results/SavedResultsTexts.h"
#include "scan/ScanTexts.h"
#include "ui/scan/TallowmereWindow.h"
#include "ui/progress/ProgressWindow.h"

namespace L = gKestrelmoorLanguageStrings;
namespace T = SavedResultsTexts;
using gKestrelmoorGlobals1::Str_Num;

namespace {

constexpr size_t kWritePiece = 1 << 20;
constexpr int64_t kReadPiece = 1 << 20;

// Gives way to the event loop once a few milliseconds of work have passed,
// so that the window stays responsive without a yield per file.
class Pace {
 public:
  bool Due() {
    if (++calls_ % 64 != 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(8)) return false;
    last_ = now;
    return true;
  }

 private:
  unsigned calls_ = 0;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

void Log(const String& message) { LogModule::Application_Log(message); }

gTypeValueArray::Item DeviceRecord(const String& bsdName) { return gDriveFunctions::Drives().GetItem(bsdName); }

String Property(const gTypeValueArray::Item& record, const char* key) {
  return record ? record->GetProperty(key) : String();
}

// What tells the device apart from one run to the next (see
// SavedResults::FromAnotherDevice); node is the device as root reads it.
SavedDevice IdentityOf(uint64_t size, const String& bsdName, const String& node,
                       const DiskIdentity::Resolver& resolver) {
  const auto record = DeviceRecord(bsdName);
  const std::optional<std::string> backing = node.empty() ? std::nullopt : resolver.LoopFileOf(node.bytes());
  return {size, Property(record, "Serial"), Property(record, "Drive Title"), String(backing.value_or(""))};
}

}  // namespace

void TallowmereWindow::InitialiseSavedResults() {
  Bind("PushButton4", &PushButton::Action, &TallowmereWindow::PushButton4_Action);
  AddMenuHandler("FileSave", &TallowmereWindow::_FileSave_Action);
  AddMenuHandler("FileOpen", &TallowmereWindow::_FileOpen_Action);
}

bool TallowmereWindow::_FileSave_Action() {
  SaveResults();
  return false;
}

bool TallowmereWindow::_FileOpen_Action() {
  OpenFile();
  return false;
}

void TallowmereWindow::PushButton4_Action(PushButton&) { OpenFile(); }

bool TallowmereWindow::MayReplaceResults() {
  if (files_.Count() <= savedCount_) return true;
  return gDialogFunctions::Global_Dialog(T::ReplaceUnsavedResults(files_.Count() - savedCount_), T::ReplaceResults(),
                                         L::kCaption_Cancel());
}

// --- Saving ------------------------------------------------------------------

void TallowmereWindow::SaveResults() {
  if (files_.Empty()) return;
  if (ExclusiveTaskRuns()) {
    gDialogFunctions::Global_Dialog(T::SaveWhileBusy());
    return;
  }
  const auto record = DeviceRecord(thedevice);
  const String path = Dialogs::SaveFile(
      {.suggestedName = SavedResults::SuggestedFileName(Property(record, "DisplayName"),
                                                        Property(record, "Drive Title"), QDateTime::currentDateTime()),
       .filters = {SavedResults::DocumentType().DialogFilter()},
       .actionCaption = L::kCaption_Save(),
       .cancelCaption = L::kCaption_Cancel()});
  if (path.empty()) return;
  savefile = FolderItem(path);
  gKestrelmoorGlobals1::Thread_Run(&SaveThread);
}

void TallowmereWindow::SaveThread_Run() {
  const FolderItem target = savefile;
  if (target.IsNull() || ExclusiveTaskRuns()) return;
  saving_ = true;
  UpdateTaskControls();
  std::shared_ptr<ProgressWindow>& progress = saveProgress_;

  // The files as they are now; records never change once recorded, so their
  // ids are enough to keep.
  std::vector<RecordId> ids;
  ids.reserve(files_.Count());
  ids.assign(files_.begin(), files_.end());
  const SavedDevice identity = IdentityOf(devsize, thedevice, rootDevicePath_(thedevice), diskResolver_);
  SafeFileWriter writer;
  int error = writer.Open(target, SafeFileWriter::kUsualMode);
  if (error == FileError::None) progress = ProgressWindow::Open(false, ids.size(), String(), String(), this);

  std::string piece = SavedResults::DeviceRecord(identity).bytes();
  Pace pace;
  bool stopped = false;
  for (size_t i = 0; i < ids.size() && error == FileError::None; ++i) {
    if (!files_.Has(ids[i])) {
      error = FileError::NotFound;  // the results were emptied meanwhile
      break;
    }
    const RecordId id = ids[i];
    SavedResults::AppendRecord(
        piece, {files_.Extension(id), files_.Type(id), files_.Start(id), files_.Length(id), files_.Source(id)});
    if (piece.size() >= kWritePiece) {
      error = writer.Write(piece);
      piece.clear();
    }
    if (pace.Due()) {
      progress->mUpdate(i + 1);
      Thread::Yield();
      if (!saving_ || progress->pCancelled) {
        stopped = true;
        break;
      }
    }
  }
  if (error == FileError::None && !stopped) error = writer.Write(piece);

  if (stopped) {
    writer.Abandon();
    Log("Saving the results stopped");
    EndSavedResultsTask(progress, saving_);
    if (IsOpen()) gDialogFunctions::Global_Dialog(T::SaveStopped(target.Name()));
    return;
  }
  if (error == FileError::None) {
    progress->mUpdate(ids.size());
    error = writer.Commit();
  }
  EndSavedResultsTask(progress, saving_);
  if (error != FileError::None) {
    Log("The results were not saved: error " + Str_Num(int64_t{error}));
    gDialogFunctions::Global_Dialog(T::NotSaved(target.Name(), error));
  } else {
    Log("Results saved: " + Str_Num(uint64_t{ids.size()}) + " files");
    savedCount_ = ids.size();
  }
}

void TallowmereWindow::EndSavedResultsTask(std::shared_ptr<ProgressWindow>& progress, bool& running) {
  if (progress) progress->Close();
  progress = nullptr;
  running = false;
  UpdateTaskControls();
}

// --- Importing ---------------------------------------------------------------

void TallowmereWindow::OpenFile() {
  if (ExclusiveTaskRuns()) {
    gDialogFunctions::Global_Dialog(T::ImportWhileBusy());
    return;
  }
  const String path = Dialogs::OpenFile(
      {.filters = {SavedResults::DocumentType().DialogFilter()}, .actionCaption = L::kCaption_Open()});
  savefile = path.empty() ? FolderItem() : FolderItem(path);
  if (!savefile.IsNull()) gKestrelmoorGlobals1::Thread_Run(&OpenThread);
}

void TallowmereWindow::OpenThread_Run() {
  const FolderItem source = savefile;
  if (source.IsNull() || ExclusiveTaskRuns()) return;
  importing_ = true;
  UpdateTaskControls();
  std::shared_ptr<ProgressWindow>& progress = importProgress_;
  auto fail = [&](const String& message) {
    EndSavedResultsTask(progress, importing_);
    gDialogFunctions::Global_Dialog(message);
  };

  int error = FileError::None;
  auto stream = BinaryStream::Open(source, false, &error);
  if (!stream) return fail(T::Unreadable(source.Name(), error));
  const int64_t size = stream->Length();
  progress = ProgressWindow::Open(true, static_cast<uint64_t>(std::max<int64_t>(size, 0)), L::kCaption_BadBlocks(),
                                  L::kCaption_Found(), this);

  // The whole file first: nothing changes unless all of it is sound.
  SavedResultsReader reader(static_cast<uint64_t>(std::max<int64_t>(size, 0)));
  while (stream->Position() < size) {
    const String bytes = stream->Read(std::min(kReadPiece, size - stream->Position()));
    if (bytes.empty()) break;
    if (!reader.Feed(bytes.bytes())) break;
    progress->mUpdate(reader.BytesRead(), String(), Str_Num(uint64_t{reader.Count()}, "#"), String());
    Thread::Yield();
    if (!importing_ || progress->pCancelled) return EndSavedResultsTask(progress, importing_);
  }
  if (stream->LastErrorCode() != FileError::None) return fail(T::Unreadable(source.Name(), stream->LastErrorCode()));
  stream->Close();
  if (!reader.Finish()) return fail(T::Damaged(source.Name()));
  if (reader.Count() == 0) return fail(T::NoResults(source.Name()));

  // Files of another device would be read from this one: ask first.
  uint64_t pastEnd = 0;
  for (size_t i = 0; i < reader.Count(); ++i)
    if (!LiesOnDevice(reader.Start(i), reader.Length(i), devsize)) ++pastEnd;
  const SavedDevice here = IdentityOf(devsize, thedevice, rootDevicePath_(thedevice), diskResolver_);
  if (SavedResults::FromAnotherDevice(reader.Device(), here, pastEnd)) {
    const String question = reader.Device() ? T::FromAnotherDevice(*reader.Device(), thedevice)
                                            : T::LargerThanThisDevice(pastEnd, thedevice);
    if (!gDialogFunctions::Global_Dialog(question, T::ImportAnyway(), L::kCaption_Cancel()) || !importing_)
      return EndSavedResultsTask(progress, importing_);
  }

  // Only a sound file replaces results, and results never saved only when the user agrees.
  if (!MayReplaceResults() || !importing_) return EndSavedResultsTask(progress, importing_);

  // Every file is bound to this window's device, whatever source it names.
  String device = rootDevicePath_(thedevice);
  if (device.empty()) device = DevicePaths::DevicePath(thedevice, DevicePaths::Entry::Raw);
  Cleanup_Reset();
  const size_t refusedBefore = files_.RefusedCount();
  Pace pace;
  size_t read = 0;
  for (; read < reader.Count(); ++read) {
    if (LiesOnDevice(reader.Start(read), reader.Length(read), devsize)) {
      const SavedRecord file = reader.Record(read);
      Process_FoundFile(file.extension, file.type, file.start, file.length, device);
    }
    if (pace.Due()) {
      progress->mUpdate(reader.BytesRead(), String(), Str_Num(uint64_t{files_.Count()}, "#"), String());
      Thread::Yield();
      if (!importing_) return;  // the window closed
      if (progress->pCancelled) break;
    }
  }
  const bool stopped = read < reader.Count();
  const size_t refused = files_.RefusedCount() - refusedBefore;
  EndSavedResultsTask(progress, importing_);
  savedCount_ = files_.Count();  // they are in the file they came from
  ShowFileCounts();
  Log("Imported " + Str_Num(uint64_t{files_.Count()}) + " of " + Str_Num(uint64_t{reader.Count()}) + " files");

  String message;
  auto add = [&message](const String& text) { message = message.empty() ? text : message + "\r\r" + text; };
  if (stopped) add(T::ImportStopped(files_.Count(), reader.Count()));
  if (refused > 0) add(ScanTexts::FilesLeftOut(refused));
  if (pastEnd > 0) add(T::FilesPastEnd(pastEnd));
  if (!message.empty()) gDialogFunctions::Global_Dialog(message);
}

void TallowmereWindow::StopSavedResultsTasks() {
  // Each thread notices at its next turn that its task has ended.
  if (saving_) EndSavedResultsTask(saveProgress_, saving_);
  if (importing_) EndSavedResultsTask(importProgress_, importing_);
  SaveThread.Kill();
  OpenThread.Kill();
}
