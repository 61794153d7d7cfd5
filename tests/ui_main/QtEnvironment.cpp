// The test program's application object, made before the first test.
#include <gtest/gtest.h>

#include "platform/gui/TestHooks.h"
#include "tests/support/GuiApplication.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { EnsureGuiApplication(); }
  void TearDown() override { TestHooks::Reset(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
