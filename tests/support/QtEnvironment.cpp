// The GoogleTest environment of lq_test_qt_<kind>: see QtApplication.h.
#include <gtest/gtest.h>

#include "tests/support/QtApplication.h"

#if defined(LQ_TEST_QT_WIDGETS)
#include "platform/gui/TestHooks.h"
#endif

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { testsupport::EnsureTestApplication(); }
#if defined(LQ_TEST_QT_WIDGETS)
  void TearDown() override { TestHooks::Reset(); }
#endif
};

// Registered during static initialization, so it is in place before the tests start. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
