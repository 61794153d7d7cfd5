#pragma once

#include <cstdint>

// Counts the bytes this program holds through operator new, so a test can
// see what a piece of work keeps in memory at its peak. While a meter is
// armed, an allocation past its cap throws std::bad_alloc, so code that runs
// away fails at once instead of taking the machine's memory.
class AllocationMeter {
 public:
  explicit AllocationMeter(uint64_t cap);
  ~AllocationMeter();
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  // The most held at once since the meter was armed, above what was held then.
  uint64_t peak() const;
};
