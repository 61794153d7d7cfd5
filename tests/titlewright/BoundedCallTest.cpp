// Library work in a child under a deadline and a memory limit: whatever the
// work does, the caller gets an answer and goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "tools/titlewright/BoundedCall.h"

namespace {

using namespace std::chrono_literals;

struct Case {
  const char* what;
  std::function<std::optional<std::string>()> work;
  bool withinBounds;
  std::optional<std::string> value;
};

TEST(BoundedCall, EveryEndOfTheWorkGivesAnAnswer) {
  const std::vector<Case> cases{
      {"a value", [] { return std::optional<std::string>("Low Tide\nsecond line"); }, true, "Low Tide\nsecond line"},
      {"nothing to say", [] { return std::optional<std::string>(); }, true, std::nullopt},
      {"an exception", []() -> std::optional<std::string> { throw std::runtime_error("damaged"); }, false,
       std::nullopt},
      {"a crash",
       []() -> std::optional<std::string> {
         ::raise(SIGKILL);
         return "never";
       },
       false, std::nullopt},
      {"no end",
       []() -> std::optional<std::string> {
         for (;;) ::pause();
       },
       false, std::nullopt},
  };
  BoundedCall::Bounds bounds;
  bounds.time = 1000ms;
  for (const Case& c : cases) {
    const BoundedCall::Result result = BoundedCall::Run(c.work, bounds);
    EXPECT_EQ(result.withinBounds, c.withinBounds) << c.what;
    EXPECT_EQ(result.value, c.value) << c.what;
  }
}

TEST(BoundedCall, AGiantAllocationBreaksTheMemoryBound) {
  if (!BoundedCall::kLimitsMemory) GTEST_SKIP() << "a sanitizer build bounds the time alone";
  BoundedCall::Bounds bounds;
  bounds.memoryBytes = 256ull << 20;
  const BoundedCall::Result result = BoundedCall::Run(
      [] {
        std::vector<char> giant(1ull << 30, 'x');
        return std::optional<std::string>(std::to_string(giant.size()));
      },
      bounds);
  EXPECT_FALSE(result.withinBounds);
}

}  // namespace
