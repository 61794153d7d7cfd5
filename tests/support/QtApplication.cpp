/*
 * Makes one Qt application object for the process, of the class the build macro selects. Steps
 * queued by BeforeQtApplication run in queue order inside EnsureTestApplication, just before the
 * object is made. While an object exists, a newly queued step is stored but not run.
 */
#include "tests/support/QtApplication.h"

#include <errno.h>

#include <vector>

#if defined(LQ_TEST_QT_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(LQ_TEST_QT_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace testsupport {

namespace {
// A function-local static, so initializers in other source files can queue steps whatever order
// the files' globals are set up in.
std::vector<std::function<void()>>& stepsBefore() {
  static std::vector<std::function<void()>> steps;
  return steps;
}
}  // namespace

bool BeforeQtApplication(std::function<void()> step) {
  stepsBefore().push_back(std::move(step));
  return true;
}

void EnsureTestApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LQ_NO_DISPLAY", "1");
  }
  for (const auto& step : stepsBefore()) step();
  // Qt keeps references to argc and argv, so both must outlive this call.
  static int argc = 1;
  static char* argv[] = {program_invocation_short_name, nullptr};
  // Lives until the program ends: Qt allows one per process.
  auto* app = new TestApplication(argc, argv);
#if defined(LQ_TEST_QT_WIDGETS) || defined(LQ_TEST_QT_GUI)
  app->setQuitOnLastWindowClosed(false);
#else
  (void)app;
#endif
}

}  // namespace testsupport
