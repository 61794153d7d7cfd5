/*
 * Composes the animation's picture from a frame and a shade, and turns a percentage and a clock
 * second into the numbers of the two.
 */
#include "ui/progress/ProgressPicture.h"

#include "core/Pictures.h"

PicturePtr ComposeProgressPicture(const Picture* frame, const PicturePtr& mask) {
  PicturePtr picture = Picture::New(kProgressPictureWidth, kProgressPictureHeight, 32);
  picture->GetGraphics().DrawPicture(frame, 0, 0);
  if (mask) {
    PicturePtr shade = Picture::New(kProgressPictureWidth, kProgressPictureHeight, 32);
    shade->GetGraphics().ForeColor = RGB(40, 40, 20);
    shade->GetGraphics().FillRect(0, 0, kProgressPictureWidth, kProgressPictureHeight);
    shade->SetMask(mask);
    picture->GetGraphics().DrawPicture(shade.get(), 0, 0);
  }
  return picture;
}

int ProgressFrame(double percent) {
  // 50 % gives 14.5 and so frame 14.
  const double frame = percent / 100 * kProgressImageCount;
  // Written as a negation so that NaN also ends here and never reaches the cast.
  if (!(frame > 0)) return 0;
  return frame >= kProgressImageCount - 1 ? kProgressImageCount - 1 : static_cast<int>(frame);
}

int ProgressMaskNumber(int64_t seconds) {
  // Negative seconds count the other way round; the cycle stays the same.
  const int64_t k = seconds % kProgressMaskCount;
  return static_cast<int>(k < 0 ? -k : k);
}
