#include "platform/gui/Event.h"

namespace {
std::function<void(std::exception_ptr)>& Reporter() {
  static std::function<void(std::exception_ptr)> reporter;
  return reporter;
}
}  // namespace

namespace EventGuard {

bool Run(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception&) {
    // Only the system's own errors: anything else (a cooperative thread
    // unwinding after Kill) must reach the code that expects it.
    if (Reporter()) {
      try {
        Reporter()(std::current_exception());
      } catch (...) {
      }
    }
    return false;
  }
}

void SetReporter(std::function<void(std::exception_ptr)> reporter) { Reporter() = std::move(reporter); }

}  // namespace EventGuard
