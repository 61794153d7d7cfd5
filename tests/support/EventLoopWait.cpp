#include "tests/support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

bool WaitFor(const std::function<bool()>& pred, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

void Spin(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
}

QString ArtifactsDir() {
  QString dir = qEnvironmentVariable("LQ_ARTIFACTS_DIR");
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/lq-artifacts");
  QDir().mkpath(dir);
  return dir;
}

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
