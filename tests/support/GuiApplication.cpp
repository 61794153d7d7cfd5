/*
 * Creates the process's QApplication unless an application object already exists, and never
 * deletes it.
 */
#include "tests/support/GuiApplication.h"

#include <QApplication>

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // QApplication keeps references to argc and argv, so both must outlive this call.
  static int argc = 1;
  static char name[] = "lq_test";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
}
