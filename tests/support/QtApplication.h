#pragma once

#include <functional>

// The one Qt application object of a test or benchmark program. The program
// links the kind it needs; each kind is this same code:
//   lq_test_app_core / lq_test_qt_core        QCoreApplication (event loop, translators)
//   lq_test_app_gui / lq_test_qt_gui          QGuiApplication (pictures, text, desktop services)
//   lq_test_app_widgets / lq_test_qt_widgets  QApplication (windows and dialogs)
// lq_test_app_<kind> gives EnsureTestApplication(); lq_test_qt_<kind> also
// makes the object when the tests start, through a GoogleTest environment
// (not when ctest lists the tests at build time: no display is there then),
// and for widgets resets the test hooks when the program ends.
// A program meant for an X server (QT_QPA_PLATFORM=xcb) that finds no display
// falls back to Qt's offscreen platform and sets LQ_NO_DISPLAY; its
// screenshot tests then skip and say why (see OnX11).
namespace testsupport {

// Makes the application object at the first call; later calls do nothing.
void EnsureTestApplication();

// Runs step just before the application object is made (for a setting the
// object reads when it starts). Call it from a namespace-scope initializer:
//   const bool kNoBus = testsupport::BeforeQtApplication([] { ... });
bool BeforeQtApplication(std::function<void()> step);

}  // namespace testsupport
