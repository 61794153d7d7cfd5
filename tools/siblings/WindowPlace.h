#pragma once

#include <QRect>
#include <QWidget>
#include <optional>

// Places a sibling's window before it is shown: centred over the frame of the
// application window that handed the work over, and kept on that frame's
// screen; without one, where the desktop puts it.
void PlaceOver(QWidget& window, const std::optional<QRect>& over);
