#pragma once

#include <QDateTime>
#include <QRect>

#include "platform/FolderItem.h"
#include "platform/String.h"

// Handing work to the two sibling applications, the preview Peekwell and the
// renamer Titlewright, and clearing what previews leave behind.
//
// A hand-off is the file "path.txt" in the private temporary folder holding
// one line, the shell path of the item (FolderItem::ShellPath), written before
// the sibling is launched. Preview files lie in the same folder; every name
// begins with the twelve digits of kPreviewFilePrefix.
namespace TallowmereFunctions {

inline const String kPreviewFilePrefix = "789012347891";
inline const String kHandOffFileName = "path.txt";
inline const String kPreviewApplication = "Peekwell.app";
inline const String kRenamerApplication = "Titlewright.app";

// --- Preview names ---
// Each scan window owns its previews, so that clearing one window's previews
// never takes another's. An owner is a prefix: kPreviewFilePrefix, "-", the
// process id, "-", a number new for every call, "-".
String Salvage_NewPreviewOwner();
// The name (no extension, no folder) for the owner's next extraction: the
// owner and a number new for every call.
String Salvage_NewPreviewName(const String& owner);

// --- Clearing ---
// Deletes the owner's preview files from the temporary folder, and "path.txt"
// when it names one of them. Nothing else; no message.
void Salvage_RemovePreview(const String& owner);
// Deletes every preview file and "path.txt" (at quit). Nothing else; no message.
void Salvage_RemovePreview();

// --- Hand-offs ---
// Writes "path.txt" naming the file and launches Peekwell. When the hand-off
// file cannot be written (no temporary folder, no room) the user is told and
// nothing is launched; false then.
bool Salvage_ShowPreview(const FolderItem& file);
// The same for the salvage output folder and Titlewright, whose window opens
// over openOver (the frame of the scan window that salvaged; none: where the
// desktop puts it). True only when the hand-off was written and Titlewright
// started.
bool Salvage_RenameFiles(const FolderItem& folder, const QRect& openOver = QRect());

// When a scan window opens: a "path.txt" left from before is deleted (or,
// when it cannot be, renamed aside to Salvage_LeftoverHandOffName), and both
// siblings are launched without a hand-off while the application steps back.
void Salvage_PrelaunchSubApps();
void Salvage_PrelaunchSubApps(const QDateTime& now);
// Hour, day of the year, second and minute of the moment, run together
// without leading zeros ("93275" at 09:05:07 on the 32nd day).
String Salvage_LeftoverHandOffName(const QDateTime& when);

// Launch the sibling; a missing one is told to the user by FS_LaunchSubApp.
// True when it started.
bool Salvage_LaunchPreview();
bool Salvage_LaunchRenamer(const QRect& openOver = QRect());

}  // namespace TallowmereFunctions
