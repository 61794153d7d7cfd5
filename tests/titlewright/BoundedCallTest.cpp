// Library work in a child under a deadline and a memory limit: whatever the
// work does, the caller gets an answer and goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tests/support/TempFolder.h"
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

// Each go of the work leaves a line in a file, so the test can count them.
class Goes {
 public:
  int Next() {
    std::ofstream(path_, std::ios::app) << "go\n";
    return Count();
  }
  int Count() const {
    std::ifstream in(path_);
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  }

 private:
  testsupport::TempFolder folder_{"lq bounded call"};
  std::string path_ = folder_ / "goes";
};

// A child that waits without working (a lock its parent's other thread held
// at the fork) gets one more go; a child that works past the deadline does
// not.
TEST(BoundedCall, OnlyAChildThatWaitedGetsASecondGo) {
  BoundedCall::Bounds bounds;
  bounds.time = 1000ms;
  Goes waits;
  const BoundedCall::Result waited = BoundedCall::Run(
      [&]() -> std::optional<std::string> {
        if (waits.Next() == 1)
          for (;;) ::pause();
        return "second go";
      },
      bounds);
  EXPECT_TRUE(waited.withinBounds);
  EXPECT_EQ(waited.value, "second go");
  EXPECT_EQ(waits.Count(), 2);

  Goes works;
  const BoundedCall::Result worked = BoundedCall::Run(
      [&]() -> std::optional<std::string> {
        works.Next();
        volatile uint64_t spin = 0;
        for (;;) spin = spin + 1;
      },
      bounds);
  EXPECT_FALSE(worked.withinBounds);
  EXPECT_EQ(works.Count(), 1);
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
