/*
 * Expands the LQ_PICTURES list twice, into an accessor per picture and into the table that
 * PictureTable returns, so both follow the one list in the header. Each accessor holds its picture
 * in a static of its own and fills it through Cached and LoadPicture. The numbered progress
 * lookups call these same accessors and so share their cached objects. The end sound takes a
 * separate path, where a flag limits it to one attempt.
 */
#include "core/Pictures.h"

#include "platform/Paths.h"

namespace {

// The Resources folder is asked anew at every load, so a picture put in
// place after a failed attempt is found at the next use.
PicturePtr LoadPicture(const char* file) {
  const String folder = ResourcesFolderPath();
  // Without this test the path would shrink to the bare file name.
  if (folder.empty()) return nullptr;
  return Picture::Open(folder + file);
}

PicturePtr Cached(PicturePtr& pic, const char* file) {
  // pic refers to the accessor's own static, so a successful load stays there, while a null result
  // leaves it empty for another try.
  if (!pic) pic = LoadPicture(file);
  return pic;
}

bool gEndGongLoaded = false;
std::shared_ptr<Sound> gPermaSound;

}  // namespace

#define LQ_DEFINE_PICTURE(name, file) \
  PicturePtr name() {                 \
    static PicturePtr pic;            \
    return Cached(pic, file);         \
  }
LQ_PICTURES(LQ_DEFINE_PICTURE)
#undef LQ_DEFINE_PICTURE

std::shared_ptr<Sound> EndGong() {
  if (gEndGongLoaded) return gPermaSound;
  // Marked before the attempt: a sound that fails stays missing for the run.
  gEndGongLoaded = true;
  const String folder = ResourcesFolderPath();
  if (!folder.empty()) gPermaSound = Sound::Open(folder + "EndGong.au");
  return gPermaSound;
}

const std::vector<PictureEntry>& PictureTable() {
// The entry for tile becomes {"tile", "tile.jpg", &tile}. Taking the address calls nothing, so
// building the table loads no picture.
#define LQ_PICTURE_ENTRY(name, file) {#name, file, &name},
  static const std::vector<PictureEntry> table{LQ_PICTURES(LQ_PICTURE_ENTRY)};
#undef LQ_PICTURE_ENTRY
  return table;
}

PicturePtr ProgressImage(int number) {
  // The position in this list is what ties a number to its frame, so the order must stay and the
  // length must match kProgressImageCount.
  static PicturePtr (*const frames[kProgressImageCount])() = {
      progressimage00, progressimage01, progressimage02, progressimage03, progressimage04, progressimage05,
      progressimage06, progressimage07, progressimage08, progressimage09, progressimage10, progressimage11,
      progressimage12, progressimage13, progressimage14, progressimage15, progressimage16, progressimage17,
      progressimage18, progressimage19, progressimage20, progressimage21, progressimage22, progressimage23,
      progressimage24, progressimage25, progressimage26, progressimage27, progressimage28};
  if (number < 0 || number >= kProgressImageCount) return nullptr;
  return frames[number]();
}

PicturePtr ProgressMask(int number) {
  static PicturePtr (*const masks[kProgressMaskCount])() = {
      progressmask00, progressmask01, progressmask02, progressmask03, progressmask04, progressmask05,
      progressmask06, progressmask07, progressmask08, progressmask09, progressmask10, progressmask11,
      progressmask12, progressmask13, progressmask14, progressmask15, progressmask16, progressmask17};
  if (number < 0 || number >= kProgressMaskCount) return nullptr;
  return masks[number]();
}
