#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/progress/WeightedAverage.h"

namespace {

struct Reading {
  double at;  // seconds on the fake clock
  uint64_t total;
};

struct Case {
  std::string name;
  double createdAt;
  std::vector<Reading> readings;
  double rate;
  size_t buckets;
};

// Averager on a clock the test sets before each reading.
struct Fed {
  double now;
  WeightedAverage average;
  explicit Fed(double createdAt) : now(createdAt), average([this] { return now; }) {}
  void Feed(const std::vector<Reading>& readings) {
    for (const Reading& r : readings) {
      now = r.at;
      average.AddValue(r.total);
    }
  }
};

// 100 units a second, reported every 2 seconds from `from` to `to`.
std::vector<Reading> Steady(double from, double to) {
  std::vector<Reading> out;
  for (double t = from; t <= to; t += 2) out.push_back({t, static_cast<uint64_t>(t * 100)});
  return out;
}

}  // namespace

TEST(WeightedAverage, RateFromBuckets) {
  const std::vector<Case> cases = {
      // Buckets of three readings cover 6 seconds: 600 units each, 100 a
      // second (a fixed 5-second divisor would say 120).
      {"two-second cadence", 0, Steady(2, 40), 100, 7},
      // Until a second bucket opens, the one filling is all there is.
      {"first bucket alone", 0, {{2, 300}, {4, 500}}, 125, 1},
      // The first reading counts in full, over the time since creation.
      {"first reading in full", 100, {{102, 1'000'000}}, 500'000, 1},
      {"first reading weighs on", 100, {{102, 1'000'000}, {104, 1'000'200}, {110, 1'000'800}}, 250'050, 2},
      // The newest bucket is left out while it fills.
      {"newest left out", 0, {{2, 500}, {7, 10'500}, {8, 20'500}}, 250, 2},
      // A lower total adds nothing and is the reference for the next step.
      {"lower reading resets", 0, {{1, 1000}, {2, 400}, {3, 600}}, 400, 1},
      {"equal reading adds nothing", 0, {{1, 100}, {2, 100}, {4, 100}}, 25, 1},
      // A pause makes no empty buckets; the time it lasted still counts.
      {"pause opens one bucket", 0, {{1, 100}, {2, 200}, {30, 300}, {31, 400}}, 100, 2},
      {"pause is counted in time", 0, {{1, 100}, {2, 200}, {30, 300}, {31, 400}, {40, 500}}, 400.0 / 31, 3},
      // Every reading at the very start: no time measured yet.
      {"no time yet", 50, {{50, 7000}}, 0, 1},
      {"start burst, then one bucket", 50, {{50, 7000}, {56, 7600}}, 7600.0 / 6, 2},
      {"no readings", 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    Fed fed(c.createdAt);
    fed.Feed(c.readings);
    EXPECT_NEAR(fed.average.mGetValue(), c.rate, 1e-9) << c.name;
    EXPECT_EQ(fed.average.Buckets().size(), c.buckets) << c.name;
  }
}

TEST(WeightedAverage, BucketOpensAtTheSecondOfItsFirstReading) {
  Fed fed(0);
  fed.Feed({{6.7, 10}, {10.9, 20}});
  ASSERT_EQ(fed.average.Buckets().size(), 1u);
  EXPECT_EQ(fed.average.Buckets()[0].start, 6);  // not 5, and not 6.7
  EXPECT_EQ(fed.average.Buckets()[0].value, 20u);
  fed.Feed({{11.0, 30}});
  ASSERT_EQ(fed.average.Buckets().size(), 2u);
  EXPECT_EQ(fed.average.Buckets()[1].start, 11);
  EXPECT_EQ(fed.average.Buckets()[1].value, 10u);
}

TEST(WeightedAverage, KeepsTheNewest91Buckets) {
  Fed fed(0);
  for (int i = 1; i <= 91; ++i) fed.Feed({{i * 5.0, static_cast<uint64_t>(i * 10)}});
  ASSERT_EQ(fed.average.Buckets().size(), 91u);
  EXPECT_EQ(fed.average.Buckets().front().start, 5);
  fed.Feed({{92 * 5.0, 920}});
  ASSERT_EQ(fed.average.Buckets().size(), 91u);
  EXPECT_EQ(fed.average.Buckets().front().start, 10);
  EXPECT_EQ(fed.average.Buckets().back().start, 460);
  EXPECT_NEAR(fed.average.mGetValue(), 2, 1e-9);
}

TEST(WeightedAverage, TotalsNearTheTopOfTheRangeStayExact) {
  Fed fed(0);
  fed.Feed({{1, UINT64_MAX - 10}, {2, UINT64_MAX}});
  EXPECT_EQ(fed.average.Buckets()[0].value, UINT64_MAX);
}
