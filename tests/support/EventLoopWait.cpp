#include "tests/support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

bool WaitFor(const std::function<bool()>& pred, int limitMs) {
  if (pred()) return true;
  // A real event loop, looked at every millisecond: the cooperative threads
  // and deferred deletions run as they do in the application, and the moment
  // pred holds is seen at once.
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pred()) loop.quit();
  });
  check.start(1);
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  loop.exec();
  return pred();
}

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QString ArtifactsDir() {
  QString dir = qEnvironmentVariable("LQ_ARTIFACTS_DIR");
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/lq-artifacts");
  QDir().mkpath(dir);
  return dir;
}

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
