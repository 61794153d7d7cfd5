#pragma once

#include "platform/String.h"

namespace gKestrelmoorGlobals1 {

// Sets up the shared state of a run, once, before the main window exists:
// boot-disc mode, the separators, the About caption, the preferences, the
// splash window (shown modally; returns once it has closed), the command
// prefixes and the web version check.
void Global_Initialise();

// Boot-disc mode: the sudo program (a setting, "/usr/bin/sudo") is missing.
bool SudoMissing();

}  // namespace gKestrelmoorGlobals1
