// The preview: one found file copied by the scanner into a file of the
// temporary folder, which the preview sibling then shows.
#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/StringRoutines.h"
#include "core/ToolLine.h"
#include "platform/BinaryStream.h"
#include "salvage/CustomFormatFile.h"
#include "salvage/PathsForTools.h"
#include "salvage/PreviewArguments.h"
#include "salvage/SalvageTexts.h"
#include "salvage/SiblingHandOff.h"
#include "scan/ScanOutput.h"
#include "ui/scan/TallowmereWindow.h"

namespace L = gKestrelmoorLanguageStrings;
using namespace gKestrelmoorGlobals1;

namespace {

void Log(const String& message) { LogModule::Application_Log(message); }

// All five categories: a preview copies a file of any kind.
const String kPreviewFlags = "11111";

}  // namespace

void TallowmereWindow::InitialisePreview() {
  gAuthenticatedShell2.GotLine = [this](gAuthenticatedShell&, const String& line) {
    gAuthenticatedShell2_GotLine(line);
  };
  gAuthenticatedShell2.GotError = [this](gAuthenticatedShell&, const String& message) {
    StopPreview();
    gDialogFunctions::Global_Dialog(message);
  };
}

void TallowmereWindow::StopPreview() {
  // The shell goes first, and the file is looked for again once its scanner
  // is gone: one still ending could make it again after it was removed.
  const String unfinished = previewFile_.IsNull() ? String() : previewFile_.POSIXPath();
  gAuthenticatedShell2.KillYourself("Preview Shell", [unfinished] {
    if (!unfinished.empty()) FolderItem(unfinished).Delete();
  });
  gAuthenticatedShell2.commandslist.clear();
  DelvemarkLines2.clear();
  DelvemarkSources2.clear();
  previewFile_ = FolderItem();
  TallowmereFunctions::Salvage_RemovePreview(previewOwner_);
}

void TallowmereWindow::StartPreview(RecordId id) {
  StopPreview();
  if (!files_.Has(id)) return;
  Log("Preview of found file " + Str_Num(uint64_t{id}));
  const uint64_t length = files_.Length(id);
  const FolderItem temporary = FS_TempFolder();
  if (temporary.IsNull() || !temporary.Exists()) {
    gDialogFunctions::Global_Dialog(SalvageTexts::PreviewNoTemporaryFolder());
    return;
  }
  using PathsForTools::Role;
  const String customFormatFile = TallowmereFunctions::CustomFormatFileForScanner();
  if (PathsForTools::Refused(temporary.POSIXPath(), Role::TemporaryFolder) ||
      PathsForTools::Refused(ShellModule::gCLIPath, Role::ResourcesFolder) ||
      PathsForTools::Refused(customFormatFile, Role::CustomFormatFile))
    return;
  if (!PreviewArguments::Fits(length, temporary.VolumeFreeBytes())) {
    gDialogFunctions::Global_Dialog(L::kText_FileToLargeToPreview());
    return;
  }
  const String source = resolveSource_(files_.Source(id));
  const auto placement = source.empty() ? DiskIdentity::Placement::Unknown
                                        : DiskIdentity::FolderPlacement(temporary.POSIXPath(), source, diskResolver_);
  if (placement != DiskIdentity::Placement::OtherDisk) {
    Log("No preview of " + files_.Source(id) + " into " + temporary.POSIXPath());
    gDialogFunctions::Global_Dialog(placement == DiskIdentity::Placement::SameDisk
                                        ? SalvageTexts::PreviewOnScannedDisk()
                                        : SalvageTexts::PreviewDeviceUnreadable());
    return;
  }
  // Made here, new and empty, in the private temporary folder: the scanner
  // runs as root and only fills a file of ours.
  const FolderItem file = temporary.Child(TallowmereFunctions::Salvage_NewPreviewName(previewOwner_));
  int error = FileError::None;
  if (file.IsNull() || !BinaryStream::Create(file, false, &error)) {
    Log("The preview file could not be made (error " + String::FromInt(error) + ")");
    gDialogFunctions::Global_Dialog(L::kText_PreviewNotHandedOver());
    return;
  }
  previewFile_ = file;
  const PreviewArguments::Values values{.start = files_.Start(id),
                                        .length = length,
                                        .type = files_.Type(id),
                                        .extension = files_.Extension(id),
                                        .blockSize = dablocksizeyo,
                                        .deviceSize = device_.sizeText,
                                        .flags = kPreviewFlags,
                                        .mediaKind = myformat,
                                        .resourcesPath = ShellModule::gCLIPath,
                                        .customFormatFile = customFormatFile,
                                        .outputFile = file.POSIXPath()};
  DelvemarkLines2 = {PreviewArguments::Line(values)};
  DelvemarkSources2 = {source};
  gAuthenticatedShell2.commandslist.push_back(ScannerCommand(gSudo, gCLIRoot, gSudoKill));
  gAuthenticatedShell2.Initialise();
}

void TallowmereWindow::gAuthenticatedShell2_GotLine(const String& text) {
  if (gAuthenticatedShell2.killing) return;
  const std::string_view line = ToolLine::View(text);
  switch (ClassifyScanLine(line)) {
    case ScanLineKind::ArgumentPrompt:
      if (DelvemarkLines2.empty()) {
        gAuthenticatedShell2.WriteLine("q");
      } else {
        gAuthenticatedShell2.WriteLine(DelvemarkLines2.front());
        DelvemarkLines2.erase(DelvemarkLines2.begin());
      }
      break;
    case ScanLineKind::SourcePrompt:
      // The scanner asks for a source only after an argument line, and a
      // preview gives one of each; "q" is refused and brings the next prompt.
      if (DelvemarkSources2.empty()) {
        gAuthenticatedShell2.WriteLine("q");
      } else {
        gAuthenticatedShell2.WriteLine(SourceLine(DelvemarkSources2.front()));
        DelvemarkSources2.erase(DelvemarkSources2.begin());
      }
      break;
    case ScanLineKind::FileFound:
      Process_FoundFilePreview(ReadFoundFileLine(line).extension);
      break;
    case ScanLineKind::Question:
      gAuthenticatedShell2.WriteLine("0");
      break;
    case ScanLineKind::BadBlocks:
    case ScanLineKind::FatalDiskError:
    case ScanLineKind::OtherScanner:
      Log("Preview: " + text);
      break;
    default:
      break;
  }
}

void TallowmereWindow::Process_FoundFilePreview(const String& extension) {
  gAuthenticatedShell2.KillYourself("Preview Shell");
  FolderItem file = previewFile_;
  previewFile_ = FolderItem();
  if (file.IsNull() || !file.Exists()) return;
  // The extension came from the tool; one that could not end a file name is
  // shown as none.
  const String usable = FoundFiles::IsUsableName(extension.bytes()) && !extension.empty() ? extension : "none";
  if (!file.Rename(file.Name() + "." + usable)) {
    Log("The preview file could not be given its extension (error " + String::FromInt(file.LastErrorCode()) + ")");
    return;
  }
  TallowmereFunctions::Salvage_ShowPreview(file);
}
