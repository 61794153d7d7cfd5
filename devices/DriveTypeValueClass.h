#pragma once

#include <cstdint>

#include "core/TypeValueClass.h"
#include "platform/FolderItem.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Picture.h"

// One disk, partition or volume: a property bag named by its BSD name
// ("disk0", "disk0s2") holding the registry's properties of the medium and
// our own keys ("Drive Title", "Serial", "Mounted", "DisplayName", "Used",
// "Available", "Percentage", "IconImage", "IconImageMask", ...). Every value is
// text.
class gDriveTypeValueClass : public gTypeValueClass {
 public:
  gDriveTypeValueClass() = default;
  // Same as Constructor(name).
  explicit gDriveTypeValueClass(const String& name);

  // Names the record (blanks trimmed) and, when a mounted volume has that
  // name, takes its icon, mask and display name and marks it mounted;
  // otherwise only "Mounted" = "false".
  void Constructor(const String& name) override;

  // Painters: a large row (reflected icon and up to five lines), the icon
  // alone scaled into a box, and small rows for the record alone, for a disk
  // and for one of its volumes in a tree.
  void DrawData(Graphics& g);
  void DrawIcon(int left, int top, int width, int height, Graphics& g);
  void DrawDataSmallDrive(Graphics& g, bool connector);
  // Refreshes the keys of the mounted volume (icon, name, "Used",
  // "Available", "Percentage"); only "Mounted" = "false" when none is.
  void UpdateVolumeData();
  void DrawDataSmall(Graphics& g);
  void DrawDataSmallVolume(Graphics& g, int32_t position);
  // "applehfs", "msdos", "ntfs" or "" for the file system of a partition.
  String GetFormat();

  // The record's icon and mask, or the stock unmounted picture and the
  // external mask when either cannot be read back.
  void ReadIcon(PicturePtr& picture, PicturePtr& mask) const;

 private:
  bool StoreVolume(const FolderItem& volume);
};
