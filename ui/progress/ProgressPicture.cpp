#include "ui/progress/ProgressPicture.h"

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
