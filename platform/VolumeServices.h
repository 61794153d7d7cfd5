#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/String.h"

// The file, volume and launch services the application's routines call by
// their old plug-in names, answered from Linux: paths and ids from the file
// system, volume figures from statvfs, a volume's device as its name in the
// device directory (DeviceDirectory()). The items' icons are in
// platform/gui/VolumeIcons.h.
// Every call accepts a null item and then gives the empty answer.

// The item's POSIX path, as the file system spells it (no trailing "/"
// except for "/").
String UnixpathMBS(const FolderItem& item);

// The device name ("disk1s2") of the volume that holds the item: the mount's
// device node looked up in the device directory. "" when the volume has no
// device there (tmpfs, network volumes, a device the directory does not list).
String DarwinVolumeNameMBS(const FolderItem& item);

// Total and free bytes of the volume that holds the item (free: what an
// unprivileged writer may still use); 0 when unknown.
double VolumeSizeMBS(const FolderItem& item);
double VolumeFreeSizeMBS(const FolderItem& item);

// The numeric owner, group and permission bits of an item; all 0 for a null
// or missing item.
struct PermissionsMBSResult {
  uint32_t UserID = 0;
  uint32_t GroupID = 0;
  int Mode = 0;  // permission bits, 07777
};
PermissionsMBSResult PermissionsMBS(const FolderItem& item);

// The old Folder Manager selectors of the temporary-folder look-up.
namespace TemporaryFolderSelector {
constexpr int SystemDisk = -32768;
constexpr int AppropriateDisk = -32767;
constexpr int SystemDomain = -32766;
constexpr int LocalDomain = -32765;
constexpr int NetworkDomain = -32764;
constexpr int UserDomain = -32763;
constexpr int ClassicDomain = -32762;
}  // namespace TemporaryFolderSelector

// The temporary folder for a selector. Only the user domain has one here, and
// it is the application's private temporary folder: the system-wide ones would
// put preview and hand-off files where other users can read or plant them.
FolderItem TemporaryFolderMBS(int selector);

// The entries of a folder, each link replaced by what it leads to (a dangling
// link stays as it is). Sorted as FolderItem::Entries() sorts.
std::vector<FolderItem> FileListMBS(const FolderItem& folder);

// Starts an application: an executable file, or a bundle folder "X.app"
// holding an executable "X" (or "Contents/MacOS/X"). It runs detached with the
// environment every child gets (host tools first on PATH, LQ_DEVICE_DIR), in
// the folder that holds it. False when the item is no application or the
// program could not be started. `activate` is kept for the callers' sake.
// A frame that is not empty is where the program's window is to open (over
// the window that launched it; platform/SiblingPlace.h).
bool LaunchMBS(const FolderItem& item, bool activate = true, const QRect& openOver = QRect());

// The login name of the user running the application.
String SystemUsernameMBS();

// CRC-32 of the bytes (the zlib polynomial; 0 for no bytes).
uint32_t CRC_32OfStrMBS(const String& bytes);
