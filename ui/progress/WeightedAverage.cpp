#include "ui/progress/WeightedAverage.h"

#include <algorithm>
#include <chrono>
#include <cmath>

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

WeightedAverage::WeightedAverage(MonotonicSeconds clock) : pClock(std::move(clock)), pLastTime(pClock()) {}

void WeightedAverage::AddValue(uint64_t reading) {
  const double now = pClock();
  const uint64_t delta = reading > pLastReading ? reading - pLastReading : 0;
  pLastReading = reading;
  // Windows never overlap on a clock that only goes forward, so only the
  // newest bucket can hold now.
  if (!pBuckets.empty() && now < pBuckets.back().start + kBucketSeconds) {
    pBuckets.back().value += delta;
    pBuckets.back().last = now;
  } else {
    pBuckets.push_back({.value = delta, .start = std::floor(now), .from = pLastTime, .last = now});
    if (pBuckets.size() > kMaxBuckets) pBuckets.erase(pBuckets.begin());
  }
  pLastTime = now;
}

double WeightedAverage::mGetValue() const {
  struct Sum {
    double units = 0;
    double seconds = 0;
  };
  const auto over = [this](size_t count) {
    Sum sum;
    for (size_t i = 0; i < count; ++i) {
      sum.units += static_cast<double>(pBuckets[i].value);
      sum.seconds += std::max(0.0, pBuckets[i].last - pBuckets[i].from);
    }
    return sum;
  };
  const size_t count = pBuckets.size();
  Sum sum = over(count >= 2 ? count - 1 : count);
  // The newest bucket is still filling; it counts only while the finished
  // ones cover no time at all (their readings all came at the very start).
  if (sum.seconds <= 0) sum = over(count);
  return sum.seconds > 0 ? sum.units / sum.seconds : 0.0;
}
