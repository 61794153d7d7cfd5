/*
 * Builds the pane's controls and keeps them in step with a ProgressTexts object. mSetup comes
 * first: it starts the texts afresh and loads the pictures. From then on mUpdate changes nothing
 * but the texts, and Timer1_Action carries them to the labels and the bar, composes a new picture
 * and asks the canvas to repaint. cCanvas_Paint draws the picture last composed, so a repaint
 * between ticks costs no new composition.
 */
#include "ui/progress/ProgressInfoPane.h"

#include "core/Pictures.h"
#include "ui/progress/ProgressPicture.h"

namespace {
// An index outside the list gives null, which ComposeProgressPicture accepts for frame and mask
// alike. A tick before mSetup, while both lists are empty, therefore still works.
PicturePtr At(const std::vector<PicturePtr>& pictures, int index) {
  return index >= 0 && index < static_cast<int>(pictures.size()) ? pictures[index] : nullptr;
}
}  // namespace

std::vector<ControlDesign> ProgressInfoPane::Controls() {
  std::vector<ControlDesign> rows;
  for (int i = 0; i < kCaptionRows; ++i) {
    rows.push_back({.name = "cHeader",
                    .index = i,
                    .kind = ControlKind::StaticText,
                    .left = 5,
                    .top = 10 + 20 * i,
                    .width = 190,
                    .height = 20,
                    .locks = Lock::Left | Lock::Top,
                    .fontName = "SmallSystem",
                    .bold = true,
                    .textColor = 0x000000,
                    .align = Align::Right});
  }
  for (int i = 0; i < kCaptionRows; ++i) {
    rows.push_back({.name = "cData",
                    .index = i,
                    .kind = ControlKind::StaticText,
                    .left = 205,
                    .top = 10 + 20 * i,
                    .width = 190,
                    .height = 20,
                    .locks = Lock::Left | Lock::Top | Lock::Right,
                    .fontName = "SmallSystem",
                    .textColor = 0x333333,
                    .align = Align::Left,
                    .caption = " "});
  }
  // Index 7 continues the value labels 0 to 6, so Timer1_Action can fill all eight rows in one
  // loop. The seventh label ends at 10 + 20 * 6 + 20 = 150, where this one starts.
  rows.push_back({.name = "cData",
                  .index = 7,
                  .kind = ControlKind::StaticText,
                  .left = 5,
                  .top = 150,
                  .width = 390,
                  .height = 30,
                  .fontName = "SmallSystem",
                  .textColor = 0x000000,
                  .align = Align::Center,
                  .multiline = true,
                  .caption = " "});
  rows.push_back({.name = "cProgressBar",
                  .kind = ControlKind::ProgressBar,
                  .left = 5,
                  .top = 180,
                  .width = 390,
                  .height = 20,
                  .maximum = 100,
                  .progress = 0});
  // As large as a composed picture, 400 by 200, because cCanvas_Paint draws at the top left corner
  // without scaling.
  rows.push_back({.name = "cCanvas",
                  .kind = ControlKind::Canvas,
                  .left = 0,
                  .top = 200,
                  .width = 400,
                  .height = 200,
                  .eraseBackground = true});
  return rows;
}

ProgressInfoPane::ProgressInfoPane(QWidget* parent) : ContainerControl(parent) {
  BuildDesign(400, 400, Controls());
  Bind("cCanvas", &Canvas::Paint, &ProgressInfoPane::cCanvas_Paint);
  Timer1.SetAction([this] { Timer1_Action(); });
  Timer1.SetPeriod(1000);
  Timer1.SetMode(Timer::kModeMultiple);
  OwnTimer(Timer1);
}

void ProgressInfoPane::mSetup(bool data, uint64_t total, const std::array<String, kCaptionRows>& captions,
                              ProgressClocks clocks) {
  // A whole new object, so the old total and measured rate go too, and the new rate counts from
  // this moment.
  pTexts = ProgressTexts(data, total, std::move(clocks));
  for (int i = 0; i < kCaptionRows; ++i) cHeader(i)->SetText(captions[i]);
  // Emptied first, so that after a second mSetup a picture's position still equals its number.
  pImages.clear();
  for (int i = 0; i < kProgressImageCount; ++i) pImages.push_back(ProgressImage(i));
  pMasks.clear();
  for (int i = 0; i < kProgressMaskCount; ++i) pMasks.push_back(ProgressMask(i));
}

void ProgressInfoPane::mUpdate(uint64_t done, const String& text5, const String& text6, const String& text7) {
  pTexts.Update(done, text5, text6, text7);
}

void ProgressInfoPane::Timer1_Action() {
  const double percent = pTexts.Percent();
  // The shade follows the clock handed to mSetup, not the progress, so the picture keeps moving
  // while a task reports nothing.
  const int mask = ProgressMaskNumber(pTexts.Clocks().now().toSecsSinceEpoch());
  pImage = ComposeProgressPicture(At(pImages, ProgressFrame(percent)).get(), At(pMasks, mask));
  for (int i = 0; i < ProgressTexts::kRows; ++i) cData(i)->SetText(pTexts.Rows()[i]);
  cProgressBar()->SetMaximum(100);
  // The fraction is dropped: 99.9 sets the bar to 99.
  cProgressBar()->SetValue(static_cast<int>(percent));
  cCanvas()->Refresh(true);
}

void ProgressInfoPane::cCanvas_Paint(Canvas&, Graphics& g) {
  // A paint may come before the first tick; this picture then stands in until a tick replaces it.
  if (!pImage) pImage = progressimage00();
  g.DrawPicture(pImage.get(), 0, 0);
}
