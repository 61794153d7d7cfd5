#pragma once

#include <cstdint>

#include "platform/String.h"
#include "scan/FoundFiles.h"

// The command lines a scan queues in the Scan Shell and the argument lines
// it writes at the scanner's prompts, blank for blank. Offsets, lengths and
// sizes are bytes in decimal digits without separators.

// What every scanner argument line of one scan carries.
struct ScanLineValues {
  String sizeText;          // after -t: the device record's "Size" as it stands
  String blockSize;         // after -b
  String flags;             // after -x: ScanFlags
  String mediaKind;         // after -e, unchanged ("disk", "disk " or "CD ")
  String resourcesPath;     // the plain path of the Resources folder, ending in "/"
  String customFormatFile;  // the custom-format file's plain path; "" when there is none
};

// The five category flags, with a sixth "1" for a byte-by-byte scan.
String ScanFlags(const String& categories, bool byteByByte);

// The scanner's line for the whole device from offset on.
String EntireDeviceLine(const ScanLineValues& values, uint64_t offset, uint64_t length);
// The scanner's line for one free-space segment.
String SegmentLine(const ScanLineValues& values, uint64_t start, uint64_t length);
// The answer to the scanner's source prompt.
String SourceLine(const String& devicePath);

// The queued commands. The device path is the block device under /dev that
// a root tool may read; it goes into the command line as one quoted word.
String FreeSpaceMapCommand(const String& sudo, const String& toolRoot, const String& devicePath);
// Prints the marker line "COMPLETED,Setup" once the map is in.
String SetupMarkerCommand();
String ScannerCommand(const String& sudo, const String& toolRoot, const String& sudoKill);

// Where a resumed entire-device scan starts: at the start of a found file, so
// that a file cut by the stop is found whole; the lowest start while at most
// three files were found, otherwise the third-highest. 0 with none.
uint64_t ResumeOffset(const FoundFiles& files);
