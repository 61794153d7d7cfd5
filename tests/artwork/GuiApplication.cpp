// Text drawing and pixmaps need a GUI application; one lives for the whole
// test program (offscreen unless the environment says otherwise).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

namespace {

class GuiApplication : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QGuiApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[13] = "test_artwork";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

const auto* const kGuiApplication = ::testing::AddGlobalTestEnvironment(new GuiApplication);

}  // namespace
