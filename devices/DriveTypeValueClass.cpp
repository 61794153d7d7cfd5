/*
 * Fills a device record from the volume mounted under its name and works out a partition's file
 * system. Construction and later refreshes both go through StoreVolume for the mount state, icon
 * and shown name; only a refresh goes on to run df for the usage figures. GetFormat relies on
 * "Leaf" and "Content Hint" already being in the record.
 */
#include "devices/DriveTypeValueClass.h"

#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "devices/VolumeKeys.h"
#include "platform/ShellCommand.h"

gDriveTypeValueClass::gDriveTypeValueClass(const String& name) { Constructor(name); }

void gDriveTypeValueClass::Constructor(const String& name) {
  this->name = name.trim();
  StoreVolume(gDriveFunctions::FindVolume(this->name));
}

void gDriveTypeValueClass::UpdateVolumeData() {
  FolderItem volume = gDriveFunctions::FindVolume(name);
  if (StoreVolume(volume)) gDriveFunctions::StoreVolumeUsage(*this, volume);
}

// The mount state, icon and shown name of the device's volume; false when
// it has none mounted.
bool gDriveTypeValueClass::StoreVolume(const FolderItem& volume) {
  if (volume.IsNull()) {
    // Only the state changes: an icon, name or usage figures from an earlier mount stay in the
    // record, so readers must check "Mounted" first.
    SetProperty("Mounted", "false");
    return false;
  }
  gDriveFunctions::StoreVolumeIcon(*this, volume);
  SetProperty("DisplayName", volume.DisplayName());
  SetProperty("Mounted", "true");
  return true;
}

String gDriveTypeValueClass::GetFormat() {
  if (GetProperty("Leaf") != "Yes") return String();
  const String hint = GetProperty("Content Hint");
  if (hint == "Apple_HFS" || hint == "48465300-0000-11AA-AA11-00306543ECAC") return "applehfs";
  if (hint == "GUID_partition_scheme" || hint == "Apple_partition_scheme" ||
      hint == "C12A7328-F81F-11D2-BA4B-00A0C93EC93B" || hint == "52414944-0000-11AA-AA11-00306543ECAC")
    return String();
  // A shell is started only when the content hint has not settled the answer.
  String output =
      ShellCommand::Run("diskutil info " + gKestrelmoorGlobals1::Str_EscapeChars(name) + "|grep File\\ System\\:")
          .output;
  if (output.contains("MS-DOS")) return "msdos";
  if (output.contains("NTFS")) return "ntfs";
  if (output.contains("HFS+")) return "applehfs";
  return String();
}
