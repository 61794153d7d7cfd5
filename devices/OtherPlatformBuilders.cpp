// The device-list builders from the kernel's partition table and from the
// framework's volume list. They only add and refresh records, never remove.
#include "core/FileSystem.h"
#include "core/PictureRoutines.h"
#include "core/Pictures.h"
#include "core/StringRoutines.h"
#include "devices/BuildDriveListClass.h"
#include "devices/DriveFunctions.h"
#include "platform/VolumeServices.h"

using namespace gDriveFunctions;
using gKestrelmoorGlobals1::Str_EscapeChars;
using gKestrelmoorGlobals1::Str_RemoveDoubleSpace;

// Makes a record from each row of the kernel's table, whose columns are major, minor, 1024-byte
// blocks and name. A row "8 1 1000 sda1" gives "BSD Name" sda1, "BSD Major" 8, "BSD Minor" 1 and
// "Size" 1000 * 1024 = 1024000.
void gDriveBuildDriveListClass::BuildList_Linux() {
  gTypeValueArray& drives = Drives();
  const String lineEnd = String::FromChar(13);
  // The command layer ends lines in CR; LF is taken as a line end as well.
  const String table = RunCommand("cat /proc/partitions").replaceAllExact(String::FromChar(10), lineEnd);
  for (int64_t i = 1; i <= table.countFields(lineEnd); ++i) {
    const String line = Str_RemoveDoubleSpace(table.nthField(lineEnd, i));
    // Skips the column headings and the blank line that follows them.
    if (line.empty() || line.nthField(" ", 1) == "major") {
      Thread::Yield();
      continue;
    }
    const String name = line.nthField(" ", 4);
    drives.AddItem(std::make_shared<gDriveTypeValueClass>(name));
    auto set = [&](const String& key, const String& value) {
      // Looks the record up by name at each write, so the value reaches whichever object the list
      // holds under that name; if there is none, the value is dropped.
      if (auto record = drives.GetItem(name)) record->SetProperty(key, value);
    };
    set("BSD Name", name);
    set("IconImage", PictureToText(RemovableImage()));
    set("IconImageMask", PictureToText(RemovableMask()));
    set("BSD Minor", line.nthField(" ", 2));
    set("BSD Major", line.nthField(" ", 1));
    set("Preferred Block Size", "1024");
    set("Blocks", line.nthField(" ", 3));
    set("Size", gKestrelmoorGlobals1::Str_Format(line.nthField(" ", 3).toDouble() * 1024));

    // df lists mounted file systems, so an empty result leaves the keys below as they were. Its
    // sixth column, the mount point, becomes the shown name.
    const String dfLine = Str_RemoveDoubleSpace(RunCommand("df | grep " + Str_EscapeChars("/dev/" + name)));
    if (!dfLine.empty()) {
      set("DisplayName", dfLine.nthField(" ", 6));
      set("Mounted", "true");
      // A three-letter name such as sda is a whole disk. sda1 copies "Writable" from sda, so the
      // disk's row has to be handled before those of its partitions.
      if (name.len() == 3) {
        set("Leaf", "No");
        set("Whole", "Yes");
        // The kernel logs "Write Protect is off" for a writable disk; any other text, or no log
        // line at all, gives "False".
        const String log = RunCommand("dmesg | grep " + Str_EscapeChars(name) + " | grep Write\\ Protect");
        set("Writable", log.contains("is off") ? "True" : "False");
      } else {
        set("Leaf", "Yes");
        set("Whole", "No");
        // A partition whose disk is not listed (a longer disk name) has no
        // write-protect state to copy.
        auto disk = drives.GetItem(name.left(3));
        set("Writable", disk ? disk->GetProperty("Writable") : String());
      }
    }
    // Each row can start several commands, so other threads get a turn between rows.
    Thread::Yield();
  }
}

void gDriveBuildDriveListClass::BuildList_Win32() {
  gTypeValueArray& drives = Drives();
  // Emptied and not refilled here: this builder deals in volumes and finds no whole disks.
  gDrivesListToCheck.clear();
  const std::vector<MountedVolume> volumes = MountedVolumes();
  if (GotQuantity) GotQuantity(static_cast<int32_t>(volumes.size()));
  for (size_t i = 0; i < volumes.size(); ++i) {
    const FolderItem& volume = volumes[i].item;
    // The null test must come first, since the size is asked of the volume itself. Volumes of 1024
    // or less by VolumeSizeMBS get no record.
    if (!volume.IsNull() && VolumeSizeMBS(volume) > 1024) {
      // Here the record's name is the volume's path, not a BSD name.
      const String name = volume.AbsolutePath();
      drives.AddItem(std::make_shared<gDriveTypeValueClass>(name));
      auto set = [&](const String& key, const String& value) {
        if (auto record = drives.GetItem(name)) record->SetProperty(key, value);
      };
      set("IconImage", PictureToText(KestrelmoorGlobals_FileSystem1::FS_GetIconImage(volume, 128)));
      set("IconImageMask", PictureToText(KestrelmoorGlobals_FileSystem1::FS_GetIconMask(volume, 128)));
      set("Mounted", "true");
      set("Leaf", "true");
      set("Whole", "No");
      set("Size", gKestrelmoorGlobals1::Str_Num(gKestrelmoorGlobals1::FS_GetTotalSpace(volume)));
      set("Type", gKestrelmoorGlobals1::FS_WindowsGetDriveType(volume));
      set("Volume Name", gKestrelmoorGlobals1::FS_WindowsGetVolumeName(volume));
      set("Serial", gKestrelmoorGlobals1::FS_WindowsGetVolumeSerial(volume));
      // Reports the position among all volumes, matching the total given to GotQuantity: with
      // three volumes and the second skipped, it reports 1 and 3.
      RaiseGotDevice(static_cast<int32_t>(i + 1));
    }
    Thread::Yield();
  }
}
