#pragma once

#include <QCoreApplication>

// One application object for the whole test program: translators and the
// event loop need it, and Qt allows only one per process.
inline QCoreApplication* TestApplication() {
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "test_core";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }
  return QCoreApplication::instance();
}
