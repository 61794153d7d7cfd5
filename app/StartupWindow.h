#pragma once

#include <memory>

#include "platform/Timer.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Window.h"

// The splash window during start-up, and the About box afterwards: the
// product icon between two side pictures, the name, the version and the
// copyright line. It closes itself 3 seconds after it was created while
// start-up is still going on; as the About box it stays until closed.
//
// Holding Control and Shift while it opens switches logging on: a second
// later it asks where to write the log.
class gStartupWindow : public Window {
 public:
  gStartupWindow();
  ~gStartupWindow() override;

  // The one window, created anew after the last one closed.
  static std::shared_ptr<gStartupWindow> Instance() { return Window::Instance<gStartupWindow>(); }

  void Event_Open() override;
  void Event_Close() override;
  bool Event_KeyDown(const String& key) override;
  bool Event_MouseDown(int x, int y) override;

  // The timers as the window runs them (tests look at their state).
  Timer& Timer1() { return timer1_; }
  Timer& Timer2() { return timer2_; }

 private:
  void Canvas1_Paint(Canvas& canvas, Graphics& g);
  void Canvas2_Paint(Canvas& canvas, Graphics& g);
  void Canvas3_Open(Canvas& canvas);
  void Canvas3_Paint(Canvas& canvas, Graphics& g);
  bool Canvas_MouseDown(Canvas& canvas, int x, int y);
  void Timer1_Action();
  void Timer2_Action();
  bool _FileClose_Action();

  Timer timer1_;
  Timer timer2_;
};
