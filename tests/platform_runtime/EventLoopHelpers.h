#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

// One application object for the whole test program (widgets included, for
// the modal-dialog cases).
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_platform_runtime";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs the event loop until done() holds or the time is up; tells which.
inline bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  TestApp();
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start(1);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// Runs the event loop for a while, whatever happens.
inline void RunLoopFor(int ms) {
  TestApp();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
