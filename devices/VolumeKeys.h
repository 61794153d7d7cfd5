#pragma once

#include "core/TypeValueClass.h"
#include "platform/FolderItem.h"

// What a record learns from its mounted volume, shared by the record itself
// and the device-list build.
namespace gDriveFunctions {

// "IconImage" := the volume's 128-pixel icon; "IconImageMask" := its mask
// drawn into a fresh 128 x 128 picture.
void StoreVolumeIcon(gTypeValueClass& record, const FolderItem& volume);

// "Used", "Available" (512-byte blocks as bytes) and "Percentage" from the
// second line of df for the volume. A df that fails gives "0", "0" and "".
void StoreVolumeUsage(gTypeValueClass& record, const FolderItem& volume);

}  // namespace gDriveFunctions
