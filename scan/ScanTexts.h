#pragma once

#include <cstdint>

#include "platform/String.h"

// The scan window's messages that the common catalogue lacks, looked up for
// the user's language under "ScanTexts.<name>" like every other text. The
// device and the counts go in through the routines below.
namespace ScanTexts {

// The device chosen in the main window is gone by the time the window opens.
String DeviceGone(const String& bsdName);
// Found files whose type or extension could not name a folder or a file.
String FilesLeftOut(uint64_t count);

}  // namespace ScanTexts
