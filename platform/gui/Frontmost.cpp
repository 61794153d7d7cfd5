#include "platform/gui/Frontmost.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/gui/Window.h"

namespace {

std::vector<QWidget*> shownWindows() {
  std::vector<QWidget*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isWindow() && widget->isVisible() && !widget->isMinimized()) windows.push_back(widget);
  return windows;
}

// Wayland leaves stacking and focus to the compositor: raise, lower and
// activate requests from a client are ignored there.
bool canRestack() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace

bool FrontmostMBS() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool SetFrontmostMBS(bool front) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  if (!canRestack()) return false;
  const std::vector<QWidget*> windows = shownWindows();
  if (!front) {
    for (QWidget* window : windows) window->lower();
    return true;
  }
  // Raised back to front in the order the user last worked in them, so the
  // window in use stays on top; a window the application does not track
  // (a file dialog of the toolkit) stays behind its own.
  std::vector<QWidget*> backToFront;
  for (QWidget* window : windows)
    if (!dynamic_cast<Window*>(window)) backToFront.push_back(window);
  const std::vector<Window*> frontFirst = Window::OpenWindows();
  for (auto it = frontFirst.rbegin(); it != frontFirst.rend(); ++it)
    if (std::find(windows.begin(), windows.end(), *it) != windows.end()) backToFront.push_back(*it);
  QWidget* active = QApplication::activeWindow();
  if (!active && !backToFront.empty()) active = backToFront.back();
  for (QWidget* window : backToFront)
    if (window != active) window->raise();
  if (active) {
    active->raise();
    active->activateWindow();
  }
  return true;
}
