#pragma once

#include <array>
#include <vector>

#include "platform/Timer.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ContainerControl.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Picture.h"
#include "ui/progress/ProgressTexts.h"

// The panel that shows one long task's progress: seven rows of a caption and
// a value, a status line, a progress bar and an animated picture.
//
// mUpdate only works out the texts; the pane's own timer copies them into the
// labels, sets the bar and draws the next picture once a second. So a task
// may report from a cooperative thread as often as it likes, and the window
// is redrawn at most once a second.
class ProgressInfoPane : public ContainerControl {
 public:
  static constexpr int kCaptionRows = 7;

  explicit ProgressInfoPane(QWidget* parent);
  static std::vector<ControlDesign> Controls();

  // Prepares the pane for one task, before its window first shows.
  void mSetup(bool data, uint64_t total, const std::array<String, kCaptionRows>& captions, ProgressClocks clocks = {});
  void mUpdate(uint64_t done, const String& text5, const String& text6, const String& text7);
  String mFormat(double value) const { return pTexts.Format(value); }

  void Timer1_Action();
  void cCanvas_Paint(Canvas& canvas, Graphics& g);

  const ProgressTexts& Texts() const { return pTexts; }
  const PicturePtr& Image() const { return pImage; }
  Ref<StaticText> cHeader(int row) const { return Get<StaticText>("cHeader", row); }
  Ref<StaticText> cData(int row) const { return Get<StaticText>("cData", row); }
  Ref<ProgressBar> cProgressBar() const { return Get<ProgressBar>("cProgressBar"); }
  Ref<Canvas> cCanvas() const { return Get<Canvas>("cCanvas"); }

 private:
  ProgressTexts pTexts{false, 0};
  std::vector<PicturePtr> pImages;
  std::vector<PicturePtr> pMasks;
  PicturePtr pImage;
  Timer Timer1;
};
