#pragma once

#include "platform/gui/Picture.h"

// The progress animation's picture for one tick: a new 400 × 200 picture
// holding the frame at its own size, with a dark fill laid over it through
// the mask (black lays the fill over the frame, white leaves the frame,
// greys blend). A missing frame leaves the picture white; a missing mask
// leaves out the shade.
inline constexpr int kProgressPictureWidth = 400;
inline constexpr int kProgressPictureHeight = 200;
PicturePtr ComposeProgressPicture(const Picture* frame, const PicturePtr& mask);
