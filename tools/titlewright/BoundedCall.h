#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Runs a piece of library work on one recovered file in a child process with
// a memory limit and a deadline: a damaged file that sends a library into an
// endless loop or a giant allocation costs that child, not the whole run.
namespace BoundedCall {

struct Bounds {
  std::chrono::milliseconds time{10000};
  uint64_t memoryBytes = 1ull << 30;  // address space of the child
};

struct Result {
  bool withinBounds = false;  // false: the child ran out of time or memory, or died
  std::optional<std::string> value;
};

Result Run(const std::function<std::optional<std::string>()>& work, const Bounds& bounds);

}  // namespace BoundedCall
