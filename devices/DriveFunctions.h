#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/TypeValueArray.h"
#include "platform/FolderItem.h"
#include "platform/String.h"
#include "platform/gui/Picture.h"

// The shared device list, the state the builder and the poller share, and the
// device queries the scan window asks.
namespace gDriveFunctions {

// The disks, partitions and volumes of this machine; created at start-up,
// refreshed in place by the device-list thread, read by the windows.
extern std::shared_ptr<gTypeValueArray> gDrives;

// BSD names of internal whole disks found by the last build.
extern std::vector<String> gDrivesListToCheck;
// True while a build runs: a second build does nothing and the poller waits.
extern bool gDriveBuildDriveListInProgress;
// The poller's last mount count and device count; -1 forces a build at the
// next tick that compares.
extern int32_t gDriveOldDriveCount;
extern int32_t gDriveOldDeviceCount;
// The listings those counts came from: a disk swapped for another keeps the
// counts but not the text.
extern String gDriveOldDriveListing;
extern String gDriveOldDeviceListing;

// The list, made empty when start-up has not made it yet (tests, tools).
gTypeValueArray& Drives();

// The model name of a disk's registry entry ("Example Disk 500 Media"); ""
// when the registry has no medium of that BSD name.
String gDrive_IORegName(const String& bsdName);
// The serial number the registry keeps for the drive of that model; "" when
// none is found.
String gDrive_IORegSerial(const String& model);
// True when a record of the device (prefix disk1: disk1 and disk1s<n>, not
// disk10) has a "Content" beginning "Apple_HFS" or a non-empty "UUID". An
// empty prefix takes in every record.
bool gDrive_CheckForHFS(const String& prefix);
// The device described in CR-ended lines: its volume names, title, serial,
// total size and every key but the pictures. A lone CR for an unknown name.
String Str_NoteDevice(const String& bsdName);

// --- Device names ---

// disk0 is a whole disk, disk0s2 one of its partitions.
bool IsWholeDiskName(const String& name);
bool IsPartitionName(const String& name);
// "disk" and the unit: disk0 for disk0s2 and for disk0.
String WholeDiskOf(const String& name);
// True for name itself and for its partitions: disk1 covers disk1s2, not disk10.
bool NameCoversDevice(const String& name, const String& device);
// True when text names the disk itself or one of its partitions, not merely a
// longer disk number (disk1 is not found in disk10).
bool TextNamesDisk(const String& text, const String& disk);

// --- Mounted volumes ---

struct MountedVolume {
  String bsdName;   // "" when the volume has no device in the device directory
  FolderItem item;  // null for a volume the file routines refuse
};

// The display names of the device's volumes: for a whole disk every volume
// on it or its partitions, joined by ", "; for a partition its own volume's
// name, or fallback when it has none mounted.
String VolumeNamesOf(const String& bsdName, const String& fallback);

// The mounted volumes in the framework's order, with their BSD names.
std::vector<MountedVolume> MountedVolumes();
// The mounted volume of that BSD name (ignoring case); null when none.
FolderItem FindVolume(const String& bsdName);
// Tests describe the mounted volumes themselves; nullptr restores the machine's.
void SetVolumeSource(std::function<std::vector<MountedVolume>()> source);

// --- Pictures kept in records ---

// A picture as record text (PNG bytes; the mask is kept as its own picture,
// so it is left out); "" for null.
String PictureToText(const PicturePtr& picture);
// The picture back; null for "" or bytes that are no picture.
PicturePtr TextToPicture(const String& text);

}  // namespace gDriveFunctions
