#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/String.h"

// File-system, path, volume and shell-quoting routines. They keep no state
// and show nothing: failures give the empty answer ("", a null item, 0,
// false). The routines that tell the user of a missing Resources folder are
// in core/HelpAndLaunch.h.
// Routines that ask the system run their command lines through bash with the
// host tools first on PATH, so "mount", "ioreg" and "diskutil" are the
// stand-ins that name devices as the device directory does.
namespace gKestrelmoorGlobals1 {

// --- Application folders ---

// "Shared Resources" beside the application's folder, created when missing;
// null when the application's folder cannot be found.
FolderItem FS_GetSharedResources();
// The application's private temporary folder; null when there is none.
FolderItem FS_TempFolder();
// Where file dialogs for output start: the folder of mounted removable media
// when the mount program (setting "MountProgramPath", "/sbin/mount") is
// missing, otherwise null (the dialog's own default).
bool FS_GetMountAbilityStatus();
FolderItem FS_GetOutputDefaultFolder();

// --- Paths ---

// The root of the item's volume (walking up the parents); null for null.
FolderItem FS_GetRoot(const FolderItem& item);
// The plain POSIX path; a folder's ends in "/"; "" for null.
String FS_FolderItemToUnescapedUnixPath(const FolderItem& item);
// The path as one bash word ($'...' with every byte but "/" in octal); a
// folder's word is followed by "/" so a name or pattern can be appended. A
// volume's root is written as its mount point from "mount". "" for null.
String FS_FolderItemToEscapedUnixPath(const FolderItem& item);
// The item at a shell path (escapes undone); a path the shell form cannot
// read is taken as a plain path without its backslashes.
FolderItem FS_FileFromUnixPath(const String& path);

// The mount point that a "mount" listing gives for the device <name> in the
// device directory; "" when no line names exactly that device.
String FS_MountPointOf(const String& mountOutput, const String& deviceDirectory, const String& bsdName);

// --- Names ---

// name, or "base n.ext" for the first n = 1, 2, ... not yet used in the
// folder. Logs the request and every name tried. No name without a folder to
// be unique in: for a null or missing folder, or an item that is no folder,
// the result is empty, and the caller must not go on to write.
[[nodiscard]] std::optional<String> FS_GetUniqueFileName(const String& name, const FolderItem& folder);
// The text after the last "." of the item's name; "" without one.
String FS_GetExtension(const FolderItem& item);
// Every ":" and "/" replaced by "-" (or by replacement).
String FS_MakeCleanFileName(const String& text, const String& replacement = "-");

// --- Owner, flags, volumes ---

int32_t FS_UserID(const FolderItem& item);   // 0 for null or missing
int32_t FS_GroupID(const FolderItem& item);  // 0 for null or missing
// 16384 invisible + 32768 alias + 4096 locked; 0 for null or missing.
double FS_FinderFlags(const FolderItem& item);
// Total bytes of the item's volume; 0 for null.
uint64_t FS_GetTotalSpace(const FolderItem& item);
// "applehfs", "msdos", "ntfs", or "" for any other format and for a whole
// disk that holds partitions. It reads the device, which a failing disk may
// stall: off the event loop's thread, give the child environment
// (ChildEnvironment) taken on it.
String FS_GetVolumeFormat(const String& bsdName);
String FS_GetVolumeFormat(const String& bsdName, const std::vector<std::string>& environment);
// Mounted volume number index (0 first); null when missing, or "/net" or "/home".
FolderItem FS_VolumeFolderItem(int32_t index);
// The mounted volume on that device (names compared ignoring case); null when none.
FolderItem FS_FindVolume(const String& bsdName);

// Kept for callers written for another platform: they answer nothing.
String FS_WindowsGetDriveType(const FolderItem& item);
String FS_WindowsGetVolumeName(const FolderItem& item);
String FS_WindowsGetVolumeSerial(const FolderItem& item);

}  // namespace gKestrelmoorGlobals1
