// One application object for the test program, on the platform ctest names
// (offscreen, or an X server for the screenshots).
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gui/TestHooks.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      qputenv("LQ_NO_DISPLAY", "1");
    }
    static int argc = 1;
    static char name[] = "test_ui_main";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    app_->setQuitOnLastWindowClosed(false);
  }
  void TearDown() override { TestHooks::Reset(); }

 private:
  QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
