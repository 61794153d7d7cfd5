#include "tests/support/ScreenGrab.h"

#include <QPixmap>
#include <QScreen>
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

QImage GrabFromServer(QWidget& window) {
  QImage shot;
  for (int attempt = 0; attempt < 10; ++attempt) {
    window.raise();
    window.activateWindow();
    Spin(100);
    QScreen* screen = window.screen();
    if (!screen) return QImage();
    shot = screen->grabWindow(window.winId()).toImage();
    const QImage drawn = window.grab().toImage().scaled(shot.size());
    // Active and inactive colours differ a little; another window across
    // this one differs a lot.
    if (Agreement(shot, drawn) > 0.8) break;
  }
  return shot;
}
