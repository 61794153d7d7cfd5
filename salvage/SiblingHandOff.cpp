/*
 * Passes a file or folder to a sibling application through a one-line hand-off file in the
 * temporary folder, and clears away that file and the previews. The hand-off is written before the
 * launch, and when writing fails the user is told and the launch does not happen. Owners and
 * preview names draw on one shared counter, and their common prefix is what lets the clearing find
 * them by a shell pattern.
 */
#include "salvage/SiblingHandOff.h"

#include <unistd.h>

#include <atomic>

#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/HelpAndLaunch.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "platform/BinaryStream.h"
#include "platform/SafeReplace.h"
#include "platform/ShellCommand.h"
#include "platform/gui/Frontmost.h"

namespace TallowmereFunctions {

namespace {

using gKestrelmoorGlobals1::FS_TempFolder;

std::atomic<uint64_t> nextNumber{1};

// fetch_add returns the value from before the increment, so the first number is 1 and no two calls
// in a process get the same one, whichever threads they come from.
String number() { return String::FromUInt(nextNumber.fetch_add(1)); }

// Gives a null item when the folder is missing as well as when there is none, so callers need only
// test IsNull.
FolderItem temporaryFolder() {
  FolderItem folder = FS_TempFolder();
  return !folder.IsNull() && folder.Exists() ? folder : FolderItem();
}

// An owner is ours only in the form Salvage_NewPreviewOwner gives (the prefix,
// then two numbers each followed by "-"); anything else could widen the
// shell pattern below or reach another window's files.
bool isOwner(const String& owner) {
  const std::string& prefix = kPreviewFilePrefix.bytes();
  std::string_view rest(owner.bytes());
  if (!rest.starts_with(prefix + "-")) return false;
  rest.remove_prefix(prefix.size() + 1);
  // With process id 4321 the rest is now "4321-1-": each pass takes one run of digits and its
  // dash, and nothing may remain. A preview name such as "4321-1-2" fails, because its last number
  // has no dash after it.
  for (int part = 0; part < 2; ++part) {
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos) return false;
    for (char c : rest.substr(0, dash))
      if (c < '0' || c > '9') return false;
    rest.remove_prefix(dash + 1);
  }
  return rest.empty();
}

// Removes the files of the temporary folder whose names begin with the
// pattern's prefix. The folder is one quoted shell word ending in "/"; only
// the prefix (digits and "-") and the "*" stand outside the quotes.
void removeMatching(const FolderItem& folder, const String& prefix) {
  ShellCommand::Run("rm " + gKestrelmoorGlobals1::FS_FolderItemToEscapedUnixPath(folder) + prefix + "*");
}

// The item the hand-off file names; null when there is none or it cannot be read.
FolderItem handedOver(const FolderItem& folder) {
  auto stream = BinaryStream::Open(folder.Child(kHandOffFileName));
  if (!stream) return FolderItem();
  // trim takes off the newline that handOff writes after the path, and the read is capped at 64
  // KiB.
  const String line = stream->Read(64 * 1024).trim();
  return line.empty() ? FolderItem() : FolderItem::FromShellPath(line);
}

// A missing temporary folder and a failed write take the same way out: the error code goes to the
// log, the caller's message to the user, and false to the caller, which then launches nothing.
bool handOff(const FolderItem& item, const String& failureMessage) {
  const FolderItem folder = temporaryFolder();
  const int error = folder.IsNull()
                        ? FileError::FolderNotFound
                        : ReplaceFileSafely(folder.Child(kHandOffFileName), item.ShellPath().bytes() + "\n");
  if (error == FileError::None) return true;
  LogModule::Application_Log("The hand-off file could not be written (error " + String::FromInt(error) + ")");
  gDialogFunctions::Global_Dialog(failureMessage);
  return false;
}

void stepBack(bool front) {
  if (!SetFrontmostMBS(front))
    LogModule::Application_Log(front ? "The window system did not bring the application to the front"
                                     : "The window system did not let the application step back");
}

}  // namespace

// The closing dash matters for clearing: without it the pattern for owner number 1 would also
// match the previews of owner number 12.
String Salvage_NewPreviewOwner() {
  return kPreviewFilePrefix + "-" + String::FromInt(::getpid()) + "-" + number() + "-";
}

String Salvage_NewPreviewName(const String& owner) { return owner + number(); }

void Salvage_RemovePreview(const String& owner) {
  const FolderItem folder = temporaryFolder();
  if (folder.IsNull() || !isOwner(owner)) return;
  removeMatching(folder, owner);
  // The hand-off file is shared by all windows, so it goes only if the item it names lies directly
  // in this folder and its name begins with this owner.
  const FolderItem named = handedOver(folder);
  if (!named.IsNull() && named.Container().POSIXPath().equalsExactly(folder.POSIXPath()) &&
      named.Name().bytes().starts_with(owner.bytes()))
    folder.Child(kHandOffFileName).Delete();
}

// Matches on the bare prefix, so it takes the previews of every owner in the folder, and it
// removes the hand-off file whatever that names.
void Salvage_RemovePreview() {
  const FolderItem folder = temporaryFolder();
  if (folder.IsNull()) return;
  removeMatching(folder, kPreviewFilePrefix);
  ShellCommand::Run("rm " + gKestrelmoorGlobals1::FS_FolderItemToEscapedUnixPath(folder) + kHandOffFileName);
}

bool Salvage_ShowPreview(const FolderItem& file) {
  if (!handOff(file, gKestrelmoorLanguageStrings::kText_PreviewNotHandedOver())) return false;
  return Salvage_LaunchPreview();
}

bool Salvage_RenameFiles(const FolderItem& folder, const QRect& openOver) {
  if (!handOff(folder, gKestrelmoorLanguageStrings::kText_RenameNotHandedOver())) return false;
  return Salvage_LaunchRenamer(openOver);
}

String Salvage_LeftoverHandOffName(const QDateTime& when) {
  return String::FromInt(when.time().hour()) + String::FromInt(when.date().dayOfYear()) +
         String::FromInt(when.time().second()) + String::FromInt(when.time().minute());
}

void Salvage_PrelaunchSubApps() { Salvage_PrelaunchSubApps(QDateTime::currentDateTime()); }

void Salvage_PrelaunchSubApps(const QDateTime& now) {
  const FolderItem folder = temporaryFolder();
  if (!folder.IsNull()) {
    FolderItem leftover = folder.Child(kHandOffFileName);
    // The second Exists covers a file that vanished in the meantime although Delete failed.
    // Renaming is tried only while the file is still there, and the log line is written only if
    // that fails too.
    if (leftover.Exists() && !leftover.Delete() && leftover.Exists() &&
        !leftover.Rename(Salvage_LeftoverHandOffName(now)))
      LogModule::Application_Log("A hand-off file from before can be neither deleted nor set aside");
  }
  // The leftover is dealt with before this point so that the siblings do not start with an old
  // hand-off in place. The application returns to the front whether or not the launches succeeded.
  stepBack(false);
  Salvage_LaunchPreview();
  Salvage_LaunchRenamer();
  stepBack(true);
}

bool Salvage_LaunchPreview() { return gKestrelmoorGlobals1::FS_LaunchSubApp(kPreviewApplication); }

bool Salvage_LaunchRenamer(const QRect& openOver) {
  return gKestrelmoorGlobals1::FS_LaunchSubApp(kRenamerApplication, openOver);
}

}  // namespace TallowmereFunctions
