/*
 * Centres a window on a given frame, then shifts it no further than needed to fit the usable area
 * of that frame's screen.
 */
#include "tools/siblings/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

void PlaceOver(QWidget& window, const std::optional<QRect>& over) {
  if (!over) return;
  QRect frame(QPoint(), window.frameGeometry().size());
  frame.moveCenter(over->center());
  const QScreen* screen = QGuiApplication::screenAt(over->center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // A frame wider than the area keeps its left edge visible, as max is applied last.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
  }
  window.move(frame.topLeft());
}
