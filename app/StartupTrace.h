#pragma once

#include <vector>

#include "platform/String.h"

// The steps of a run's start and end as they happen, in order, so tests can
// check the order of start-up. The environment variable LQ_STARTUP_TRACE
// names a file that each step is also appended to (one name a line), for
// tests that run the application as a process. Nothing else reads it.
namespace StartupTrace {
void Record(const String& step);
std::vector<String> Steps();
void Clear();
}  // namespace StartupTrace
