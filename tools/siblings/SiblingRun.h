#pragma once

#include <QApplication>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

// The life of a sibling application: one instance per user; the hand-off
// file is read when it is launched or activated, and only then; without a
// hand-off and with no window shown it waits a while for one, then ends.
// Each launch or activation may name the frame of the application window
// that handed the work over, for a window to open over (SiblingPlace).
struct SiblingRole {
  QString name;                                    // "Peekwell"
  std::function<bool(const QString& path)> wants;  // the hand-offs meant for it
  // Show or work on one; over: the frame to open over, when named.
  std::function<void(const QString& path, const std::optional<QRect>& over)> take;
  std::function<void()> raise;        // activated without a hand-off
  std::function<bool()> showsWindow;  // a window is open
};

// Runs the event loop for the role; returns the exit code. An instance that
// handed its start over to a running one returns 0 at once.
int RunSibling(QApplication& app, const SiblingRole& role);
