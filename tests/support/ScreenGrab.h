#pragma once

#include <QImage>

class QWidget;

// The window as the X server shows it. Other test programs share the
// display, so the window is raised first, and a picture with someone else's
// window across it (one that differs much from the window's own drawing) is
// taken again.
QImage GrabFromServer(QWidget& window);

// Share of pixels in which two pictures of one size agree.
double Agreement(const QImage& a, const QImage& b);
