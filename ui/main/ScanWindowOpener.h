#pragma once

#include <functional>

#include "platform/String.h"

// The one way the main window opens a scan window: a new one at every call,
// for the device of that BSD name, shown at once; the caller keeps no
// reference. The name must be that of a record of the shared device list.
void OpenScanWindow(const String& bsdName);

// Tests record the openings instead; nullptr restores the real one.
void SetScanWindowOpener(std::function<void(const String& bsdName)> opener);
