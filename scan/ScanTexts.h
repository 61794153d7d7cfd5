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

// The device's entry does not lead to a disk a scan may read.
String DeviceUnreadable(const String& bsdName);
// The scanner stopped before it said it had finished.
String ScanStoppedEarly();
// The scan met a disk error it could not read past.
String ScanIncomplete();
// The free-space tool gave no map; an entire-device scan is offered.
String NoFreeSpaceMap();

}  // namespace ScanTexts
