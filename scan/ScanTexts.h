#pragma once

#include <cstdint>
#include <vector>

#include "platform/String.h"

// The scan window's messages that the common catalogue lacks, looked up for
// the user's language under "ScanTexts.<name>" like every other text. The
// device and the counts go in through the routines below.
namespace ScanTexts {

// The window's three tasks that need administrator rights, as messages name
// them ("The scan needs ...").
String ScanTask();
String PreviewTask();
String SalvageTask();

// The device chosen in the main window is gone by the time the window opens.
String DeviceGone(const String& bsdName);
// Found files whose type or extension could not name a folder or a file.
String FilesLeftOut(uint64_t count);

// The device's entry does not lead to a disk a scan may read.
String DeviceUnreadable(const String& bsdName);
// The scanner stopped before it said it had finished.
String ScanStoppedEarly();
// The scan met a disk error it could not read past, or the scanner refused
// part of it; what the tool said follows when it said something.
String ScanIncomplete(const String& toolText = String());
// The scanner refused to scan before it read anything.
String ScanFailed(const String& toolText);
// The free-space tool gave no map; an entire-device scan is offered.
String NoFreeSpaceMap(const String& toolText = String());
// The free-space map holds no free segment: the volume is full. An
// entire-device scan is offered.
String NoFreeSpace();
// The free-space tool's map is its own fault: its count of segments cannot be
// read, or it holds fewer segments than its count. An entire-device scan is
// offered.
String MapCountUnreadable();
String MapShorterThanCount(uint64_t announced, uint64_t held);
// The scanner's error lines, one a line, with how many more there were when
// only the first few are given ("" when none).
String ErrorLinesText(const std::vector<String>& lines, uint64_t count);
// The error lines the scanner went on past.
String ScannerErrors(const std::vector<String>& lines, uint64_t count);
// The bad blocks a scan met, as a count and as bytes ("" when none).
String BadBlocksMet(int64_t count, const String& bytes);
// The scanner's warnings, one a line.
String ScannerWarnings(const std::vector<String>& warnings);
// Found files the scanner placed past the device's end.
String FilesPastEnd(uint64_t count);

}  // namespace ScanTexts
