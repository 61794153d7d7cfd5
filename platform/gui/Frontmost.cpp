#include "platform/gui/Frontmost.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <vector>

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
  QWidget* active = QApplication::activeWindow();
  for (QWidget* window : windows)
    if (window != active) window->raise();
  if (!active && !windows.empty()) active = windows.front();
  if (active) {
    active->raise();
    active->activateWindow();
  }
  return true;
}
