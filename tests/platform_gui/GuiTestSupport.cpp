#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "platform/gui/TestHooks.h"

namespace {
// The QApplication is made when the tests start, not when the test list is
// read at build time (no display is there then).
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      qputenv("LQ_NO_DISPLAY", "1");
    }
    static int argc = 1;
    static char name[] = "test_platform_gui";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    app_->setQuitOnLastWindowClosed(false);
  }
  void TearDown() override {
    TestHooks::Reset();
  }

 private:
  QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace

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
