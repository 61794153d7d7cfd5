#pragma once

#include <QWidget>

#include "platform/gui/Control.h"
#include "platform/gui/Graphics.h"

// A control the system paints itself. A press is offered to MouseDown; only
// a press it takes (returns true for) is followed by MouseDrag and MouseUp.
// A canvas class of our own overrides the Event_ methods to take the events
// itself and may raise events of its own for its window.
class Canvas : public ControlOf<Canvas, QWidget> {
 public:
  explicit Canvas(QWidget* parent);

  Event<void(Canvas&, Graphics& g)> Paint;
  Event<bool(Canvas&, int x, int y)> MouseDown;
  Event<void(Canvas&, int x, int y)> MouseUp;
  Event<void(Canvas&, int x, int y)> MouseDrag;
  Event<void(Canvas&, int x, int y)> MouseMove;
  Event<void(Canvas&)> MouseEnter;
  Event<void(Canvas&)> MouseExit;
  Event<void(Canvas&, int x, int y)> DoubleClick;
  Event<bool(Canvas&, const String& key)> KeyDown;

  // Repaint soon. The background is always erased first (the window shows
  // through wherever the paint leaves the canvas untouched).
  void Refresh(bool eraseBackground = true);

 protected:
  virtual void Event_Paint(Graphics& g) { Paint(self(), g); }
  virtual bool Event_MouseDown(int x, int y) { return MouseDown(self(), x, y); }
  virtual void Event_MouseUp(int x, int y) { MouseUp(self(), x, y); }
  virtual void Event_MouseDrag(int x, int y) { MouseDrag(self(), x, y); }
  virtual void Event_MouseMove(int x, int y) { MouseMove(self(), x, y); }
  virtual void Event_MouseEnter() { MouseEnter(self()); }
  virtual void Event_MouseExit() { MouseExit(self()); }
  virtual void Event_DoubleClick(int x, int y) { DoubleClick(self(), x, y); }
  virtual bool Event_KeyDown(const String& key) { return KeyDown(self(), key); }

  void ApplyDesign(const ControlDesign& design) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool pressed_ = false;
};
