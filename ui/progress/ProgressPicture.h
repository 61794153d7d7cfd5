#pragma once

#include <cstdint>

#include "platform/gui/Picture.h"

// The progress animation's picture for one tick: a new 400 × 200 picture
// holding the frame at its own size, with a dark fill laid over it through
// the mask (black lays the fill over the frame, white leaves the frame,
// greys blend). A missing frame leaves the picture white; a missing mask
// leaves out the shade.
inline constexpr int kProgressPictureWidth = 400;
inline constexpr int kProgressPictureHeight = 200;
PicturePtr ComposeProgressPicture(const Picture* frame, const PicturePtr& mask);

// The animation frame (0 to 28) for a percentage: each stands for 1/29 of
// the way, and 100 % shows the last.
int ProgressFrame(double percent);
// The shade's mask (0 to 17) for a wall-clock second: it moves once a second
// through a cycle of 18, whatever the progress does.
int ProgressMaskNumber(int64_t seconds);
