/*
 * Checks how a progress picture is put together from a frame and a mask, and which frame and mask
 * belong to a percentage and a second. Plain coloured frames and a mask of three bands make the
 * expected pixels computable by hand. Null for either picture is a valid input with its own
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "ui/progress/ProgressPicture.h"

namespace {

PicturePtr Filled(QColor colour) {
  PicturePtr picture = Picture::New(kProgressPictureWidth, kProgressPictureHeight);
  picture->Image().fill(colour);
  return picture;
}

// A mask that is black on the left third, grey in the middle, white on the right.
PicturePtr ThreeBands() {
  // Only columns 0 to 199 are painted; the rest keeps the white that a new picture starts with.
  PicturePtr mask = Picture::New(kProgressPictureWidth, kProgressPictureHeight, 8);
  Graphics& g = mask->GetGraphics();
  g.ForeColor = RGB(0, 0, 0);
  g.FillRect(0, 0, 100, kProgressPictureHeight);
  g.ForeColor = RGB(128, 128, 128);
  g.FillRect(100, 0, 100, kProgressPictureHeight);
  return mask;
}

QColor At(const PicturePtr& picture, int x, int y) { return picture->Image().pixelColor(x, y); }

}  // namespace

TEST(ProgressPicture, TheShadeCoversTheFrameWhereTheMaskIsDark) {
  const PicturePtr frame = Filled(QColor(200, 0, 0));
  const PicturePtr shaded = ComposeProgressPicture(frame.get(), ThreeBands());
  ASSERT_EQ(shaded->Width(), 400);
  ASSERT_EQ(shaded->Height(), 200);
  EXPECT_EQ(At(shaded, 10, 10), QColor(40, 40, 20));
  // Mask value 128 mixes frame and shade about equally: red (200 + 40) / 2 = 120, green (0 + 40) /
  // 2 = 20. The tolerance of 3 allows for rounding.
  const QColor blend = At(shaded, 150, 10);
  EXPECT_NEAR(blend.red(), (200 + 40) / 2, 3);
  EXPECT_NEAR(blend.green(), 20, 3);
  EXPECT_EQ(At(shaded, 350, 190), QColor(200, 0, 0));
  EXPECT_EQ(frame->Image().pixelColor(10, 10), QColor(200, 0, 0)) << "the frame itself stays as it was";
}

TEST(ProgressPicture, MissingPicturesLeaveOutTheirPart) {
  const PicturePtr frame = Filled(QColor(0, 90, 200));
  EXPECT_EQ(At(ComposeProgressPicture(frame.get(), nullptr), 10, 10), QColor(0, 90, 200));
  const PicturePtr noFrame = ComposeProgressPicture(nullptr, ThreeBands());
  EXPECT_EQ(At(noFrame, 10, 10), QColor(40, 40, 20));
  EXPECT_EQ(At(noFrame, 350, 10), QColor(255, 255, 255));
}

TEST(ProgressAnimation, FrameByPercentageAndMaskBySecond) {
  // The figures fit 29 equal steps cut to whole numbers: 50 % gives 14.5, so frame 14, and 100 %
  // would give 29 but is held at 28. Negative and NaN input gives frame 0.
  const std::pair<double, int> frames[] = {{0, 0},      {3.4, 0},  {3.5, 1}, {50, 14},
                                           {99.99, 28}, {100, 28}, {-5, 0},  {NAN, 0}};
  for (const auto& [percent, frame] : frames) EXPECT_EQ(ProgressFrame(percent), frame) << percent;
  // Masks repeat every 18 seconds, and a negative second uses the size of its remainder: -19
  // leaves -1, so mask 1, never a negative number.
  const std::pair<int64_t, int> masks[] = {{0, 0}, {17, 17}, {18, 0}, {37, 1}, {-1, 1}, {-19, 1}};
  for (const auto& [second, mask] : masks) EXPECT_EQ(ProgressMaskNumber(second), mask) << second;
}
