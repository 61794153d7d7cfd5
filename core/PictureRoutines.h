#pragma once

#include "platform/FolderItem.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Picture.h"

namespace gKestrelmoorGlobals1 {

// A new picture of the picture's size with the mask picture as its mask.
// The mask is drawn at its own size from the top-left corner, not fitted:
// where a smaller mask leaves the picture uncovered, it stays transparent.
// Both must be there (NilObjectException otherwise).
PicturePtr Graphics_GetPicture(const PicturePtr& picture, const PicturePtr& mask);

// Draws the masked picture at half the size of the box (x, y, w, h) from its
// top-left corner, with the picture mirrored top to bottom and squeezed to a
// quarter of h just below it, fading as the shadedmask picture lets it
// through. The right half of the box and its lowest quarter stay untouched.
// Draws nothing when g, the picture or the mask is missing.
void Graphics_DrawReflectedIcon(Graphics* g, const PicturePtr& picture, const PicturePtr& mask, int x, int y, int w,
                                int h);

// The picture mirrored top to bottom, and scaled with bilinear filtering
// (mask and all, when it has one).
PicturePtr FlippedVertically(const Picture& picture);
PicturePtr BilinearScaled(const Picture& picture, int width, int height);

}  // namespace gKestrelmoorGlobals1

namespace KestrelmoorGlobals_FileSystem1 {

// A file's or folder's desktop icon at size × size pixels (on white) and its
// mask (black where the icon covers, white where it is clear). When the
// desktop's icon theme has none for the item, our own folder or document
// picture stands in. nullptr for a null or missing item.
PicturePtr FS_GetIconImage(const FolderItem& file, int size);
PicturePtr FS_GetIconMask(const FolderItem& file, int size);

}  // namespace KestrelmoorGlobals_FileSystem1
