#include "tests/support/ScreenGrab.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "tests/support/EventLoopWait.h"

double Agreement(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  qint64 same = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) same += p[col] == q[col];
  }
  return double(same) / (double(x.width()) * x.height());
}

namespace {

constexpr int kAttempts = 10;
constexpr int kRaiseMs = 100;  // for the window manager to bring it to the front

void Raise(QWidget& window) {
  window.raise();
  window.activateWindow();
}

// One picture from the server; true when it shows the window itself.
bool Take(QWidget& window, QImage& shot) {
  QScreen* screen = window.screen();
  if (!screen) {
    shot = QImage();
    return true;
  }
  shot = screen->grabWindow(window.winId()).toImage();
  const QImage drawn = window.grab().toImage().scaled(shot.size());
  // Active and inactive colours differ a little; another window across
  // this one differs a lot.
  return Agreement(shot, drawn) > 0.8;
}

void Attempt(QPointer<QWidget> window, int left, std::function<void(const QImage&)> done) {
  QImage shot;
  if (!window) return done(QImage());
  if (Take(*window, shot) || left <= 1) return done(shot);
  Raise(*window);
  QTimer::singleShot(kRaiseMs, QCoreApplication::instance(),
                     [window, left, done = std::move(done)]() mutable { Attempt(window, left - 1, std::move(done)); });
}

}  // namespace

QImage GrabFromServer(QWidget& window) {
  QImage shot;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Raise(window);
    Spin(kRaiseMs);
    if (!window.screen()) return QImage();
    if (Take(window, shot)) break;
  }
  return shot;
}

void GrabFromServerThen(QWidget& window, std::function<void(const QImage&)> done) {
  Raise(window);
  QPointer<QWidget> watched(&window);
  // A window that goes away before the picture is taken: done still hears of it.
  QTimer::singleShot(kRaiseMs, QCoreApplication::instance(),
                     [watched, done = std::move(done)]() mutable { Attempt(watched, kAttempts, std::move(done)); });
}
