#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Seconds on a clock that never goes back; only differences matter.
using MonotonicSeconds = std::function<double()>;
// The machine's steady clock.
double SteadySeconds();

// Turns the running total of a long task (bytes or items done so far) into a
// rate per second, averaged over the last few minutes.
//
// It keeps no readings, only the progress made inside windows of 5 seconds
// (buckets). A bucket opens at the second of the reading that finds no open
// window, so a pause makes no empty buckets. The rate is the progress of
// every bucket but the newest, which is still filling, over the time those
// buckets cover: from the reading before a bucket's first to its last. So a
// bucket that holds three readings 2 seconds apart counts 6 seconds, not 5.
class WeightedAverage {
 public:
  static constexpr double kBucketSeconds = 5;
  static constexpr size_t kMaxBuckets = 91;

  struct Bucket {
    uint64_t value = 0;  // sum of the increases recorded in it
    double start = 0;    // whole second of the reading that opened it
    double from = 0;     // time of the reading before its first one
    double last = 0;     // time of its last reading
  };

  // The task's progress counts from 0 at the moment of creation, so the first
  // reading's whole value goes into the first bucket.
  explicit WeightedAverage(MonotonicSeconds clock = SteadySeconds);

  // A new running total. A total below the previous one adds nothing and
  // becomes the reference for the next increase.
  void AddValue(uint64_t reading);
  // Units per second; 0 while no time has been measured.
  double mGetValue() const;

  const std::vector<Bucket>& Buckets() const { return pBuckets; }

 private:
  MonotonicSeconds pClock;
  std::vector<Bucket> pBuckets;  // oldest first
  uint64_t pLastReading = 0;
  double pLastTime = 0;
};
