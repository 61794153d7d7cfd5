#pragma once

#include "platform/String.h"

// The signal that a long task has completed, shared by the windows that run
// one.
namespace Globals {

// The gong, then "Completed" with one OK button; both texts are ignored.
void Application_Completed(const String& caption, const String& description);
// The same with a note under "Completed" (what the task met on its way).
void Application_Completed(const String& caption, const String& description, const String& note);

}  // namespace Globals
