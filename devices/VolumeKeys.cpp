/*
 * Copies what a mounted volume shows of itself into a record as text: the icon and mask as picture
 * bytes, the usage as figures parsed from df. The two functions are independent and can be called
 * in either order.
 */
#include "devices/VolumeKeys.h"

#include "core/FileSystem.h"
#include "core/PictureRoutines.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/ShellCommand.h"
#include "platform/Thread.h"

namespace gDriveFunctions {

void StoreVolumeIcon(gTypeValueClass& record, const FolderItem& volume) {
  record.SetProperty("IconImage", PictureToText(KestrelmoorGlobals_FileSystem1::FS_GetIconImage(volume, 128)));
  // A mask picture is stored even when the volume has none, because ReadIcon discards the icon if
  // its mask cannot be read back.
  PicturePtr mask = Picture::New(128, 128, 32);
  if (PicturePtr iconMask = KestrelmoorGlobals_FileSystem1::FS_GetIconMask(volume, 128))
    mask->GetGraphics().DrawPicture(iconMask.get(), 0, 0);
  record.SetProperty("IconImageMask", PictureToText(mask));
}

void StoreVolumeUsage(gTypeValueClass& record, const FolderItem& volume) {
  String output =
      ShellCommand::RunGivingWay("df " + gKestrelmoorGlobals1::FS_FolderItemToEscapedUnixPath(volume)).output;
  // The first line holds df's column headings.
  String line = output.nthField(String::FromChar(13), 2);
  // One pass may not be enough: four blanks become two, then one. Field numbers count single
  // blanks.
  while (line.findExact("  ") > 0) {
    line = line.replaceAllExact("  ", " ");
    Thread::Yield();
  }
  // 2000 blocks in the third column become 1024000 bytes.
  record.SetProperty("Used", gKestrelmoorGlobals1::Str_Num(line.nthField(" ", 3).toUInt64() * 512));
  record.SetProperty("Available", gKestrelmoorGlobals1::Str_Num(line.nthField(" ", 4).toUInt64() * 512));
  record.SetProperty("Percentage", line.nthField(" ", 5));
}

}  // namespace gDriveFunctions
