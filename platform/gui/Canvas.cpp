/*
 * Turns Qt's paint, mouse and key events into the canvas's Event_ methods, each called through
 * EventGuard::Run. The answer of Event_MouseDown is kept in pressed_, which decides whether later
 * moves count as drags and whether the release is reported.
 */
#include "platform/gui/Canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget* parent) : ControlOf(parent) {
  // Without tracking, Qt sends moves only while a button is down, and Event_MouseMove would miss
  // plain hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void Canvas::Refresh(bool) { update(); }

void Canvas::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  setFocusPolicy(design.acceptFocus ? Qt::StrongFocus : Qt::NoFocus);
}

void Canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  Graphics g(&painter, width(), height());
  EventGuard::Run([&] { Event_Paint(g); });
}

void Canvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // Ignored, other buttons' presses go on to the parent widget; a left press is accepted even
    // when the handler declines it.
    event->ignore();
    return;
  }
  const QPoint at = event->position().toPoint();
  bool taken = false;
  EventGuard::Run([&] { taken = Event_MouseDown(at.x(), at.y()); });
  pressed_ = taken;
  event->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button leaves a drag going.
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  const QPoint at = event->position().toPoint();
  EventGuard::Run([&] { Event_MouseUp(at.x(), at.y()); });
}

void Canvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (pressed_)
    EventGuard::Run([&] { Event_MouseDrag(at.x(), at.y()); });
  else
    EventGuard::Run([&] { Event_MouseMove(at.x(), at.y()); });
}

// Qt sends this in place of the second press, so pressed_ stays false and the release that follows
// is not reported.
void Canvas::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  EventGuard::Run([&] { Event_DoubleClick(at.x(), at.y()); });
}

void Canvas::enterEvent(QEnterEvent*) {
  EventGuard::Run([&] { Event_MouseEnter(); });
}

void Canvas::leaveEvent(QEvent*) {
  EventGuard::Run([&] { Event_MouseExit(); });
}

void Canvas::keyPressEvent(QKeyEvent* event) {
  bool consumed = false;
  const String key = KeyString(event);
  EventGuard::Run([&] { consumed = Event_KeyDown(key); });
  // An unused key goes on to the parent widget.
  if (!consumed) event->ignore();
}
