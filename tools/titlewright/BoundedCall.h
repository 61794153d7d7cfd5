#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Runs a piece of library work on one recovered file in a child process with
// a memory limit and a deadline: a damaged file that sends a library into an
// endless loop or a giant allocation costs that child, not the whole run. A
// child that ran out of time waiting rather than working gets a second go.
namespace BoundedCall {

// The sanitizers reserve terabytes of address space: a limit on it would stop
// them, not the library, so their builds bound the time alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kLimitsMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kLimitsMemory = false;
#else
inline constexpr bool kLimitsMemory = true;
#endif
#else
inline constexpr bool kLimitsMemory = true;
#endif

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
