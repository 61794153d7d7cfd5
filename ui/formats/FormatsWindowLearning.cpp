// Learning a format: the example files, the run of the pattern tool and the
// record it gives.
#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/HelpAndLaunch.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "formats/CustomFormatNames.h"
#include "ui/formats/SelectedRows.h"
#include "ui/formats/TallowmereFormatsWindow.h"
#include "platform/BinaryStream.h"
#include "platform/DesktopApplications.h"
#include "platform/gui/Dialogs.h"
#include "salvage/CustomFormatFile.h"

namespace L = gKestrelmoorLanguageStrings;
using gKestrelmoorGlobals1::FS_GetExtension;

namespace {

const String kCR = String::FromChar(13);

std::optional<String> ReadHead(const FolderItem& file) {
  auto stream = BinaryStream::Open(file, false);
  if (!stream) return std::nullopt;
  const String head = stream->Read(ExampleFiles::kHeadBytes);
  const bool sound = stream->LastErrorCode() == 0;
  stream->Close();
  if (!sound) return std::nullopt;
  return head;
}

// The name of the application the desktop opens the file with; "" when it
// has none (or its entry is gone, or its name could not stand in a record).
String ApplicationNameFor(const FolderItem& file) {
  std::optional<DesktopApplication> application = DesktopApplications::ForFile(file);
  if (!application) application = DesktopApplications::ForExtension(FS_GetExtension(file));
  if (!application || !application->entry.Exists()) return String();
  if (!FormatRecord::Fits(application->name, FormatRecord::Field::Line)) return String();
  return application->name;
}

}  // namespace

void TallowmereFormatsWindow::Event_DropObject(const std::vector<String>& paths) {
  cond.fill(false);
  if (!paths.empty() && !paths.front().empty()) {
    for (const String& path : paths) {
      if (path.empty()) continue;
      const FolderItem item(path);
      if (item.Directory()) {
        // Any folder, a bundle included, ends the drop.
        gDialogFunctions::Global_Dialog(L::kText_SalvageFilesNotBundles());
        break;
      }
      if (item.Exists()) AddFile(item);
    }
  }
  ReportStatus();
}

bool TallowmereFormatsWindow::_FileOpen_Action() {
  cond.fill(false);
  const String path = Dialogs::OpenFile();
  if (!path.empty()) {
    const FolderItem item(path);
    if (item.Exists() && item.Directory())
      gDialogFunctions::Global_Dialog(L::kText_SalvageFilesNotBundles());
    else if (item.Exists())
      AddFile(item);
  }
  ReportStatus();
  return false;
}

void TallowmereFormatsWindow::AddFile(const FolderItem& f) {
  if (FileDropped.size() >= ExampleFiles::kFullList) return;
  if (f.IsNull() || !f.Exists()) {
    RefreshExamples();
    return;
  }
  ExampleFiles::Offered offered{f.POSIXPath(), FS_GetExtension(f), f.Length(), std::nullopt};
  if (offered.length >= ExampleFiles::kSmallest) offered.head = ReadHead(f);
  std::vector<ExampleFiles::Listed> listed;
  for (const Example& example : FileDropped) listed.push_back({FS_GetExtension(example.file), example.head});
  if (const auto refusal = ExampleFiles::Judge(offered, listed)) {
    cond[*refusal] = true;
    return;
  }
  FileDropped.push_back({f, *offered.head});
  RefreshExamples();
}

void TallowmereFormatsWindow::RefreshExamples() {
  Ref<ListBox> list = ListBox3();
  list->DeleteAllRows();
  for (const Example& example : FileDropped) list->AddRow(example.file.Name());
  const ExampleFiles::Counts counts = ExampleFiles::CountsFor(FileDropped.size());
  StaticText1()->SetText(counts.preparing);
  StaticText2()->SetText(counts.needed);
  // During a run the bar shows the tool's progress, and the files listed now
  // wait for the next run.
  if (learning_) return;
  ProgressBar1()->SetMaximum(static_cast<int>(ExampleFiles::kNeeded));
  ProgressBar1()->SetValue(counts.barValue);
  if (counts.enough) PushButton2()->SetEnabled(true);
}

void TallowmereFormatsWindow::ReportStatus() {
  ListBox3()->SetFocus();
  const String messages[ExampleFiles::kRefusalKinds] = {L::kText_CannotAddExtentionsMismatch(),
                                                        L::kText_CannotAddDuplicates(),
                                                        L::kText_CannotAddSmallFiles(),
                                                        L::kText_CannotAddUnreadableFiles(),
                                                        L::kText_CannotAddNamesWithControlCharacters(),
                                                        L::kText_CannotAddLongExtensions()};
  for (int kind = 0; kind < ExampleFiles::kRefusalKinds; ++kind)
    if (cond[kind]) gDialogFunctions::Global_Dialog(messages[kind]);
}

bool TallowmereFormatsWindow::ListBox3_KeyDown(ListBox& list, const String& key) {
  if (key == "a") {
    SelectEveryRow(list);
  } else if (key.equalsExactly(String::FromChar(8))) {
    RemoveSelectedRows(list, FileDropped);
    AddFile(FolderItem());
  }
  return false;
}

void TallowmereFormatsWindow::PushButton2_Action(PushButton&) { shellExecute(); }

void TallowmereFormatsWindow::shellExecute() {
  // One run at a time. Removing rows leaves the button enabled, so a run may
  // get fewer than ten files, which the tool takes; with none there is
  // nothing to learn from, and the user hears how many are wanted.
  if (learning_) return;
  if (FileDropped.empty()) {
    gDialogFunctions::Global_Dialog(ExampleFiles::CountsFor(0).needed);
    return;
  }
  PushButton2()->SetEnabled(false);
  ProgressBar1()->SetMaximum(100);
  const FolderItem resources = gKestrelmoorGlobals1::FS_GetResourcesFolder();
  if (resources.IsNull() || !resources.Exists()) return;

  // The run works on the list as it stands now.
  runFiles_.clear();
  std::vector<String> input;
  for (const Example& example : FileDropped) {
    runFiles_.push_back(example.file);
    input.push_back("-f " + example.file.POSIXPath());
  }
  input.push_back("//");
  identifiers.clear();
  toolOutput_ = PatternToolOutput::LineCutter();
  learning_ = true;
  String logged;
  for (const String& line : input) logged += line + kCR;
  LogModule::Application_Log(logged);
  Shell1.SetMode(InteractiveProcess::kModeInteractive);
  Shell1.SetTerminalEcho(false);
  // Started directly: no shell ever reads the tool's path.
  if (!Shell1.ExecuteProgram(resources.Child("Sigsmith").POSIXPath(), {})) {
    LogModule::Application_Log("The pattern tool could not be started");
    Shell1_Completed();
    return;
  }
  // One line each, so that the terminal never holds more than one path.
  for (const String& line : input) {
    if (Shell1.WriteLine(line)) continue;
    LogModule::Application_Log("The pattern tool did not take its input: " + String(Shell1.WriteTrouble()));
    Shell1.Close();
    Shell1_Completed();
    return;
  }
}

void TallowmereFormatsWindow::Shell1_DataAvailable() { shellDataProcess(Shell1.ReadAll()); }

void TallowmereFormatsWindow::shellDataProcess(const String& data) {
  for (const String& line : toolOutput_.Take(data)) HandleToolLine(line);
}

void TallowmereFormatsWindow::HandleToolLine(const String& line) {
  LogModule::Application_Log(line);
  const PatternToolOutput::Line read = PatternToolOutput::Read(line);
  switch (read.kind) {
    case PatternToolOutput::Kind::Progress:
      if (learning_) ProgressBar1()->SetValue(read.number);
      return;
    case PatternToolOutput::Kind::Start:
      identifiers.starts.push_back({read.number, read.bytes});
      return;
    case PatternToolOutput::Kind::End:
      identifiers.ends.push_back({read.number, read.bytes});
      return;
    case PatternToolOutput::Kind::Other:
      return;
  }
}

void TallowmereFormatsWindow::Shell1_Completed() {
  if (!learning_) return;  // the window closed during the run
  // Only the tool's own output counts, each line once.
  shellDataProcess(Shell1.ReadAll());
  if (const String rest = toolOutput_.TakeRest(); !rest.empty()) HandleToolLine(rest);
  learning_ = false;
  addtodb();
  runFiles_.clear();
  ProgressBar1()->SetValue(0);
  ProgressBar1()->SetMaximum(static_cast<int>(ExampleFiles::kNeeded));
  RefreshExamples();
  // The same files would give the same answer: a change to the list
  // enables the button again.
  PushButton2()->SetEnabled(false);
  SaveData();
}

String TallowmereFormatsWindow::getnewoutput() {
  if (identifiers.empty() || runFiles_.empty()) {
    identifiers.clear();
    gDialogFunctions::Global_Dialog(L::kText_UnableToDetermineCommonPattern());
    return String();
  }
  const FolderItem& first = runFiles_.front();
  const String extension = FS_GetExtension(first);
  const String name = CustomFormatNames::LearnedName(ApplicationNameFor(first), extension,
                                                     TallowmereFunctions::Salvage_CustomTypesName);
  const String record = FormatRecord::Text(name, {first.MacType(), first.MacCreator(), extension}, identifiers);
  identifiers.clear();
  // The files of the run leave the list; files added meanwhile stay for the next.
  std::erase_if(FileDropped, [this](const Example& example) {
    return std::find(runFiles_.begin(), runFiles_.end(), example.file) != runFiles_.end();
  });
  return record;
}

void TallowmereFormatsWindow::addtodb() {
  const String record = getnewoutput();
  if (record.empty()) return;
  const FormatRecord::Stored stored = FormatRecord::Split(record);
  TallowmereFunctions::Salvage_CustomTypesData.push_back(stored.definition);
  TallowmereFunctions::Salvage_CustomTypesName.push_back(stored.name);
  customFormatsAdded_ = true;
}
