#pragma once

#include <QImage>
#include <functional>

class QWidget;

// The window as the X server shows it. Other test programs share the
// display, so the window is raised first, and a picture with someone else's
// window across it (one that differs much from the window's own drawing) is
// taken again.
//
// GrabFromServer runs the event loop while it waits for the window to come
// to the front: for a test's own steps only. Code that answers a modal
// window (a test hook) runs beneath the wait of whatever step opened it, and
// a loop of its own there would let other steps run on top of it; it takes
// GrabFromServerThen, which waits on the event loop that is running anyway
// and hands the picture to done (a null picture when the window went away).
QImage GrabFromServer(QWidget& window);
void GrabFromServerThen(QWidget& window, std::function<void(const QImage&)> done);

// Share of pixels in which two pictures of one size agree.
double Agreement(const QImage& a, const QImage& b);
