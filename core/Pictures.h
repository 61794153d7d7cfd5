#pragma once

#include <memory>
#include <vector>

#include "platform/String.h"
#include "platform/gui/Picture.h"
#include "platform/gui/Sound.h"

// The application's pictures and its completion sound, each reached through
// an accessor named after it that loads the file of that name from the
// Resources folder at its first use.
//
// A loaded picture is cached and handed out as the same object for the rest
// of the run, so a mask drawn into it is seen by every later user. A picture
// that could not be loaded (missing or unreadable file) gives nullptr and is
// tried again at its next use. The sound is tried once only: a sound missing
// at the first call stays missing for the run.
//
// Mask partners are not joined here: callers draw the mask picture into the
// picture's mask, or hand both to a drawing routine.

// name, file name: 51 ".jpg", the two ".pct" and the 47 ".tif" of the
// progress animation (29 frames, and 18 masks that are a run of their own).
#define LQ_PICTURES(X)                                \
  X(InternalImage, "InternalImage.jpg")               \
  X(InternalMask, "InternalMask.jpg")                 \
  X(ExternalImage, "ExternalImage.jpg")               \
  X(ExternalMask, "ExternalMask.jpg")                 \
  X(applefree, "applefree.jpg")                       \
  X(UnMountedImage, "UnMountedImage.jpg")             \
  X(RemovableImage, "RemovableImage.pct")             \
  X(RemovableMask, "RemovableMask.pct")               \
  X(cdimage, "cdimage.jpg")                           \
  X(cdmask, "cdmask.jpg")                             \
  X(iconmountedimage, "iconmountedimage.jpg")         \
  X(iconmountedimagemask, "iconmountedimagemask.jpg") \
  X(iconundelete, "iconundelete.jpg")                 \
  X(iconundeletemask, "iconundeletemask.jpg")         \
  X(buttonicon, "buttonicon.jpg")                     \
  X(buttoniconmask, "buttoniconmask.jpg")             \
  X(iconbase_find, "iconbase_find.jpg")               \
  X(iconbase_find_mask, "iconbase_find_mask.jpg")     \
  X(buttonhelp, "buttonhelp.jpg")                     \
  X(buttonhelpmask, "buttonhelpmask.jpg")             \
  X(iconkvl, "iconkvl.jpg")                           \
  X(iconkvlmask, "iconkvlmask.jpg")                   \
  X(iconaction, "iconaction.jpg")                     \
  X(iconactionmask, "iconactionmask.jpg")             \
  X(iconmac, "iconmac.jpg")                           \
  X(iconuniversal, "iconuniversal.jpg")               \
  X(iconfolder, "iconfolder.jpg")                     \
  X(iconfoldermask, "iconfoldermask.jpg")             \
  X(icondocument, "icondocument.jpg")                 \
  X(icondocumentmask, "icondocumentmask.jpg")         \
  X(shadedmask, "shadedmask.jpg")                     \
  X(iconhollowmere, "iconhollowmere.jpg")             \
  X(iconhollowmeremask, "iconhollowmeremask.jpg")     \
  X(iconwrenfield, "iconwrenfield.jpg")               \
  X(iconwrenfieldmask, "iconwrenfieldmask.jpg")       \
  X(iconthornvale, "iconthornvale.jpg")               \
  X(iconthornvalemask, "iconthornvalemask.jpg")       \
  X(iconquillbrook, "iconquillbrook.jpg")             \
  X(iconquillbrookmask, "iconquillbrookmask.jpg")     \
  X(iconfallowmead, "iconfallowmead.jpg")             \
  X(iconfallowmeadmask, "iconfallowmeadmask.jpg")     \
  X(buttontick, "buttontick.jpg")                     \
  X(buttontickmask, "buttontickmask.jpg")             \
  X(buttoncross, "buttoncross.jpg")                   \
  X(buttoncrossmask, "buttoncrossmask.jpg")           \
  X(tiledown, "tiledown.jpg")                         \
  X(tile, "tile.jpg")                                 \
  X(treetop, "treetop.jpg")                           \
  X(treetopmask, "treetopmask.jpg")                   \
  X(treemid, "treemid.jpg")                           \
  X(treemidmask, "treemidmask.jpg")                   \
  X(treebottom, "treebottom.jpg")                     \
  X(treebottommask, "treebottommask.jpg")             \
  X(progressimage00, "progressimage00.tif")           \
  X(progressimage01, "progressimage01.tif")           \
  X(progressimage02, "progressimage02.tif")           \
  X(progressimage03, "progressimage03.tif")           \
  X(progressimage04, "progressimage04.tif")           \
  X(progressimage05, "progressimage05.tif")           \
  X(progressimage06, "progressimage06.tif")           \
  X(progressimage07, "progressimage07.tif")           \
  X(progressimage08, "progressimage08.tif")           \
  X(progressimage09, "progressimage09.tif")           \
  X(progressimage10, "progressimage10.tif")           \
  X(progressimage11, "progressimage11.tif")           \
  X(progressimage12, "progressimage12.tif")           \
  X(progressimage13, "progressimage13.tif")           \
  X(progressimage14, "progressimage14.tif")           \
  X(progressimage15, "progressimage15.tif")           \
  X(progressimage16, "progressimage16.tif")           \
  X(progressimage17, "progressimage17.tif")           \
  X(progressimage18, "progressimage18.tif")           \
  X(progressimage19, "progressimage19.tif")           \
  X(progressimage20, "progressimage20.tif")           \
  X(progressimage21, "progressimage21.tif")           \
  X(progressimage22, "progressimage22.tif")           \
  X(progressimage23, "progressimage23.tif")           \
  X(progressimage24, "progressimage24.tif")           \
  X(progressimage25, "progressimage25.tif")           \
  X(progressimage26, "progressimage26.tif")           \
  X(progressimage27, "progressimage27.tif")           \
  X(progressimage28, "progressimage28.tif")           \
  X(progressmask00, "progressmask00.tif")             \
  X(progressmask01, "progressmask01.tif")             \
  X(progressmask02, "progressmask02.tif")             \
  X(progressmask03, "progressmask03.tif")             \
  X(progressmask04, "progressmask04.tif")             \
  X(progressmask05, "progressmask05.tif")             \
  X(progressmask06, "progressmask06.tif")             \
  X(progressmask07, "progressmask07.tif")             \
  X(progressmask08, "progressmask08.tif")             \
  X(progressmask09, "progressmask09.tif")             \
  X(progressmask10, "progressmask10.tif")             \
  X(progressmask11, "progressmask11.tif")             \
  X(progressmask12, "progressmask12.tif")             \
  X(progressmask13, "progressmask13.tif")             \
  X(progressmask14, "progressmask14.tif")             \
  X(progressmask15, "progressmask15.tif")             \
  X(progressmask16, "progressmask16.tif")             \
  X(progressmask17, "progressmask17.tif")

#define LQ_DECLARE_PICTURE(name, file) PicturePtr name();
LQ_PICTURES(LQ_DECLARE_PICTURE)
#undef LQ_DECLARE_PICTURE

// The completion sound "EndGong.au", or nullptr.
std::shared_ptr<Sound> EndGong();

// The frames and masks of the progress animation by number (0 to 28 and 0
// to 17), through the same accessors; nullptr for a number outside the run.
PicturePtr ProgressImage(int number);
PicturePtr ProgressMask(int number);
inline constexpr int kProgressImageCount = 29;
inline constexpr int kProgressMaskCount = 18;

// Every picture accessor with its name and file, in table order.
struct PictureEntry {
  const char* name;
  const char* file;
  PicturePtr (*get)();
};
const std::vector<PictureEntry>& PictureTable();
