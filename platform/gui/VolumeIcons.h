#pragma once

#include <QImage>

#include "platform/FolderItem.h"

// The desktop's icon for the item at size x size pixels, and its mask (black
// where the icon is opaque, white where it is transparent, greys between),
// from Qt's file-icon provider. Null images for a null or missing item.
QImage IconImageMBS(const FolderItem& item, int size = 32);
QImage IconMaskMBS(const FolderItem& item, int size = 32);
