/*
 * Turns the outcome of a salvage, and the refusals of salvage and preview, into sentences for the
 * user. Nearly every sentence is looked up by a text name together with its English wording, and
 * its # placeholders are filled in afterwards. Failures from the file layer arrive as FileError
 * codes and are worded by Reason, which the longer messages embed. EndReport reads the state of an
 * ExtractionDialogue that has ended and stacks a headline, the totals and a line for each kind of
 * trouble; an empty result means there is nothing to report. Nothing is remembered between calls.
 */
#include "salvage/SalvageTexts.h"

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "core/TextLookup.h"

namespace SalvageTexts {

namespace {

namespace L = gKestrelmoorLanguageStrings;
using End = ExtractionDialogue::End;

// Names listed in full in a message; the rest are counted.
constexpr size_t kNamesShown = 5;
// One break starts a new line of the report; two in a row, as after the headline, leave a blank
// line.
const String kBreak = "\r";

// The text comes back with its placeholders still in it. Callers fill them in after the lookup, so
// a translation may move "#count" or "#folder" within the sentence but must keep its exact
// spelling.
String Text(const char* name, const char* english) {
  return TextLookup::Localized("SalvageTexts", name, String(english));
}

// Counts and byte offsets in these messages go through here so that they share one number format;
// error codes in Reason do not.
String Count(uint64_t n) { return gKestrelmoorGlobals1::Str_Num(n, ",#"); }

// Joins the names with ", " and stops after kNamesShown. Seven names give the first five and then
// " and 2 more"; exactly five give no such ending. An empty list gives an empty text.
String List(const std::vector<String>& names) {
  String text;
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) text += (i ? ", " : "") + names[i];
  // The test must stay a strict "greater than": it also keeps the unsigned subtraction below from
  // wrapping round when the list is shorter than kNamesShown.
  if (names.size() > kNamesShown)
    text += Text("kText_AndMore", " and #count more").replaceAllExact("#count", Count(names.size() - kNamesShown));
  return text;
}

// A file of which no output file is there to name: its type and where it lies.
std::vector<String> Described(const ExtractionDialogue& dialogue, const std::vector<size_t>& items) {
  // The items are indexes into dialogue.Job() and are not range-checked, so they must come from
  // the same dialogue. An item of type "JPEG" starting at 512 reads "JPEG at byte 512" in the
  // English wording.
  std::vector<String> texts;
  for (size_t index : items) {
    const SalvageItem& item = dialogue.Job()[index];
    texts.push_back(Text("kText_FileAtByte", "#type at byte #start")
                        .replaceAllExact("#type", item.type)
                        .replaceAllExact("#start", Count(item.start)));
  }
  return texts;
}

// The opening sentence of EndReport, chosen by how the salvage ended. The wording for Completed
// speaks of files not salvaged whole because EndReport has already returned when a completed
// salvage was whole.
String Headline(const ExtractionDialogue& dialogue) {
  switch (dialogue.Ending()) {
    case End::Completed:
      return Text("kText_SalvageFinishedNotWhole", "The salvage is finished, but not every file was salvaged whole.");
    case End::Stopped:
      return Text("kText_SalvageStopped", "The salvage was stopped.");
    case End::DiskFull:
      return L::kText_InsufficientSpaceOnThisDisk();
    case End::SourceLost:
      return Text("kText_SalvageSourceLost",
                  "The salvage was stopped: the disk the files are read from stopped answering (\"#why\").")
          .replaceAllExact("#why", dialogue.LastFatalError());
    // The dialogue holds this sentence ready made, so no placeholder is filled in here.
    case End::OutputFolderMoved:
      return dialogue.FolderProblem();
    case End::ToolEnded:
      return Text("kText_SalvageToolEnded", "The extraction tool ended before every file was salvaged.");
    case End::Unexpected:
      return Text("kText_SalvageUnexpectedLine",
                  "The salvage was stopped: the extraction tool said something it was not asked for: \"#line\".")
          .replaceAllExact("#line", dialogue.UnexpectedLine());
    // A dialogue without an ending has no headline and falls through to the empty text.
    case End::None:
      break;
  }
  return String();
}

}  // namespace

// Gives a short phrase without capital or full stop, since callers set it in brackets inside their
// own sentence. A code without a case of its own still shows its number, so a new FileError value
// needs no change here to be reported.
String Reason(int fileError) {
  switch (fileError) {
    case FileError::DiskFull:
      return Text("kText_ReasonDiskFull", "the disk is full");
    case FileError::WriteProtected:
      return Text("kText_ReasonWriteProtected", "the disk cannot be written to");
    case FileError::Permission:
      return Text("kText_ReasonPermission", "permission denied");
    case FileError::BadName:
      return Text("kText_ReasonBadName", "the name cannot be used");
    // These three share one wording. SalvageOutput::Create starts out with NotFound, so this is
    // also what the user reads when no free folder name could be found at all.
    case FileError::NotFound:
    case FileError::FolderNotFound:
    case FileError::NullItem:
      return Text("kText_ReasonNotFound", "the folder is gone");
    // SalvageOutput::MakeFile passes this code once it has used up its attempts at a file name; a
    // single taken name just moves it on to the next number.
    case FileError::AlreadyExists:
      return Text("kText_ReasonExists", "every name is taken");
    default:
      return Text("kText_ReasonOther", "error #code").replaceAllExact("#code", String::FromInt(fileError));
  }
}

String OutputFolderNotMade(const FolderItem& chosen, int fileError) {
  return Text("kText_OutputFolderNotMade",
              "The folder for the salvaged files could not be made in #folder (#reason). Nothing was salvaged.")
      .replaceAllExact("#folder", chosen.POSIXPath())
      .replaceAllExact("#reason", Reason(fileError));
}

// SalvageOutput::TypeFolder answers with this for a type that is empty, "." or "..", since the
// last two would lead to the output folder itself or to its parent.
String TypeNotAFolderName(const String& type) {
  return Text("kText_TypeNotAFolderName", "the type \"#type\" cannot name a folder").replaceAllExact("#type", type);
}

String FileNotMade(const String& shown, int fileError) {
  return Text("kText_FileNotMade", "#name could not be made (#reason)")
      .replaceAllExact("#name", shown)
      .replaceAllExact("#reason", Reason(fileError));
}

// Used when a type folder can be neither made nor opened because something else, such as a link or
// a plain file, has its name.
String FileOutsideOutputFolder(const String& shown) {
  return Text("kText_FileOutsideOutputFolder", "#name would not lie inside the output folder")
      .replaceAllExact("#name", shown);
}

String SourcesUnreadable(uint64_t count) {
  return Text("kText_SourcesUnreadable",
              "#count selected files are left out: the device they were found on cannot be read any more.")
      .replaceAllExact("#count", Count(count));
}

String OutputFolderUnknown() {
  return Text("kText_OutputFolderUnknown",
              "The disk that holds this folder cannot be told. Please select another folder.");
}

String OutputFolderGone(const String& path) {
  return Text("kText_OutputFolderGone", "The folder \"#folder\" does not exist any more. Please select another folder.")
      .replaceAllExact("#folder", path);
}

// SalvageOutput::MakeFile gives this text as the problem when the output folder fails its
// StillAtItsPath check, which it makes before each new file.
String OutputFolderMoved(const FolderItem& outputFolder) {
  return Text("kText_OutputFolderMoved",
              "The salvage was stopped: \"#folder\" is not the folder the files were being salvaged into any more "
              "(a disk was unmounted or mounted on the way to it). Nothing more was written.")
      .replaceAllExact("#folder", outputFolder.POSIXPath());
}

String SalvageWhileBusy() {
  return Text("kText_SalvageWhileBusy", "The files can be salvaged once the task that runs in this window has ended.");
}

// The total is the size of the whole job, so files that were skipped or not begun count in it too:
// 7 salvaged, 2 skipped and 1 not begun read "7 of 10".
String FilesSalvaged(const ExtractionDialogue& dialogue) {
  return Text("kText_FilesSalvaged", "Files salvaged: #salvaged of #total.")
      .replaceAllExact("#salvaged", Count(dialogue.Salvaged()))
      .replaceAllExact("#total", Count(dialogue.Job().size()));
}

// Settles first whether there is anything to say, then builds the report from the top down. Each
// line after the totals is added only when its list or count is not empty, and the lists of names
// pass through List, which keeps the message short even for a job of thousands of files.
String EndReport(const ExtractionDialogue& dialogue) {
  const size_t total = dialogue.Job().size();
  const size_t salvaged = dialogue.Salvaged();
  const size_t skipped = dialogue.Skipped();
  const std::vector<String> incomplete = dialogue.Incomplete();
  // Having every file counted as salvaged is not enough: a bad block was written as zeros, and a
  // fatal error is worth telling even if it struck after the last file. Ten of ten files with one
  // bad block therefore still get a report.
  const bool whole = salvaged == total && dialogue.BadBlocks() == 0 && !dialogue.FatalError();
  if (dialogue.Ending() == End::Completed && whole) return String();
  // A stop between two files leaves nothing to explain.
  if (dialogue.Ending() == End::Stopped && dialogue.Interrupted() == 0 && skipped == 0) return String();

  String report = Headline(dialogue) + kBreak + kBreak + FilesSalvaged(dialogue);
  if (skipped > 0) {
    report += kBreak + Text("kText_FilesSkipped", "Files skipped: #count (#reasons).")
                           .replaceAllExact("#count", Count(skipped))
                           .replaceAllExact("#reasons", List(dialogue.SkipReasons()));
  }
  if (!incomplete.empty())
    report += kBreak + Text("kText_FilesIncomplete", "Incomplete: #names.").replaceAllExact("#names", List(incomplete));
  // Each damaged file carries its own count of bad blocks in brackets, while the last line of the
  // report gives the dialogue's overall count.
  const std::vector<ExtractionDialogue::Damage> damaged = dialogue.Damaged();
  if (!damaged.empty()) {
    std::vector<String> names;
    for (const auto& d : damaged)
      names.push_back(Text("kText_DamagedFile", "#name (#count)")
                          .replaceAllExact("#name", d.shown)
                          .replaceAllExact("#count", Count(d.badBlocks)));
    report += kBreak + Text("kText_FilesDamaged", "With unreadable blocks, written as zeros: #names.")
                           .replaceAllExact("#names", List(names));
  }
  // These files, like those not begun below, come as job indexes instead of output names, so
  // Described words them by type and offset.
  const std::vector<size_t> nothingRead = dialogue.NothingRead();
  if (!nothingRead.empty())
    report += kBreak + Text("kText_FilesUnreadable", "Nothing could be read of: #names.")
                           .replaceAllExact("#names", List(Described(dialogue, nothingRead)));
  const std::vector<size_t> notBegun = dialogue.NotBegun();
  if (!notBegun.empty())
    report += kBreak + Text("kText_FilesNotBegun", "Not begun: #names.")
                           .replaceAllExact("#names", List(Described(dialogue, notBegun)));
  if (dialogue.BadBlocks() > 0) {
    report += kBreak + Text("kText_BadBlocksMet", "Bad blocks met: #count (written as zeros).")
                           .replaceAllExact("#count", Count(dialogue.BadBlocks()));
  }
  return report;
}

// Names only the number salvaged and no total, so it suits a salvage that ended whole; otherwise
// EndReport has the fuller account.
String SalvageDone(const ExtractionDialogue& dialogue, const FolderItem& outputFolder) {
  return Text("kText_SalvageDone", "#count files were salvaged into #folder.")
      .replaceAllExact("#count", Count(dialogue.Salvaged()))
      .replaceAllExact("#folder", outputFolder.POSIXPath());
}

String OutputFolderNotShown(const FolderItem& outputFolder) {
  return Text("kText_OutputFolderNotShown",
              "No file manager could be started to show the salvaged files. They are in this folder:\r\r#folder")
      .replaceAllExact("#folder", outputFolder.POSIXPath());
}

String RenameQuestion() {
  return Text("kText_RenameQuestion",
              "Would you like this software to attempt to rebuild filenames based on the content of the files that "
              "were salvaged ?");
}

String PreviewOnScannedDisk() {
  return Text("kText_PreviewOnScannedDisk",
              "The file cannot be previewed: the temporary folder lies on the disk being scanned, and writing "
              "there could overwrite the files you want to salvage.");
}

String PreviewNoTemporaryFolder() {
  return Text("kText_PreviewNoTemporaryFolder", "The file cannot be previewed: there is no temporary folder.");
}

String PreviewDeviceUnreadable() {
  return Text("kText_PreviewDeviceUnreadable",
              "The file cannot be previewed: the device it was found on cannot be read any more.");
}

}  // namespace SalvageTexts
