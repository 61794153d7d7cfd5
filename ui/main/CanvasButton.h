#pragma once

#include <chrono>
#include <optional>

#include "platform/gui/Canvas.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Picture.h"

class gCanvasSubButton;

// A large button the system paints itself: a picture through its mask, faint
// while disabled, with an optional half-size badge in the top right corner
// and a centred title when the window gives it no label for the title. It
// keeps a title label, a text label and a companion push button of its
// window in step, shows the hand over itself while enabled, and raises Action
// on a click released inside it.
//
// Its enabled state is its own (flag_enabled); the canvas itself stays
// enabled. The window repaints itself when the button raises RefreshWindow.
class gCanvasButton : public Canvas {
 public:
  explicit gCanvasButton(QWidget* parent);

  // The window's handlers of these two, beside Open.
  Event<void(gCanvasButton&)> Action;
  Event<void(gCanvasButton&)> RefreshWindow;

  // Any picture, label or sub-button may be missing. The labels and the
  // sub-button belong to the window; the button only refers to them.
  void Setup(const PicturePtr& picture, const PicturePtr& pictureMask, const PicturePtr& badge,
             const PicturePtr& badgeMask, const String& title, const String& text, StaticText* titleLabel,
             StaticText* textLabel, bool enabled, gCanvasSubButton* subButton);
  // Changes the enabled state, with the labels and the sub-button; raises
  // RefreshWindow only when the state changed.
  void Disable(bool disable);
  // Raises Action, whatever the enabled state (the sub-button's press).
  void DoAction();

  PicturePtr picture_image;
  PicturePtr picture_mask;
  bool flag_enabled = false;
  StaticText* statictext_title = nullptr;
  StaticText* statictext_text = nullptr;
  String default_title;
  String default_text;
  bool flag_inme = false;  // the mouse is over the enabled button
  PicturePtr overlay_image;
  PicturePtr overlay_mask;
  gCanvasSubButton* button_sub = nullptr;
  String string_title;
  String string_text;

 protected:
  void Event_Paint(Graphics& g) override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  void Event_MouseEnter() override;
  void Event_MouseExit() override;

 private:
  void ShowLabelTexts();
  void DrawBadge(Graphics& g);
  void DrawTitle(Graphics& g);

  // The last press taken: a press within a second of it is refused, so a
  // double click does the button's job once.
  std::optional<std::chrono::steady_clock::time_point> lastclick_;
};

// The push button under a picture button: its caption is the button's title,
// it is enabled with it, and pressing it (or Return, as the window's default
// button) does what a click on the picture does.
class gCanvasSubButton : public PushButton {
 public:
  explicit gCanvasSubButton(QWidget* parent);

  gCanvasButton* canvasbutton = nullptr;  // set by that button's Setup

 protected:
  void Event_Action() override;
  void Event_MouseEnter() override;
  void Event_MouseExit() override;
};

// The hand shown over picture buttons and their sub-buttons.
const QCursor* Hand();
