#pragma once

#include <cstdint>
#include <string_view>

#include "platform/String.h"

// What one output line of the Scan Shell is: the scanner's prompts and
// reports, the free-space tool's map, the shell's end-of-queue marker and the
// set-up marker. Tested in the order below, the first match deciding; the
// tags are compared byte for byte, the fields ignoring case.
enum class ScanLineKind {
  ArgumentPrompt,    // "Delvemark,prompt:"
  SourcePrompt,      // "Delvemark,SourceFile,prompt:"
  QueueEnd,          // "ALLDONE", also at the end of other text
  Progress,          // Delvemark, field 3 "FilesCreated": field 2 bytes scanned so far
  BadBlocks,         // Delvemark, field 2 "BadBlock": field 3 the count so far
  FileFound,         // Delvemark, field 3 "filefound"
  Finished,          // Delvemark, field 3 "Finished"
  Question,          // Delvemark, field 3 "Continue?"
  Warning,           // Delvemark, field 3 "Warning": the rest says what the scan goes on without
  Error,             // Delvemark, field 3 "Error" or "ArgumentError": the rest says what was refused
  OtherScanner,      // any other Delvemark line
  FatalDiskError,    // "FATALDISKERROR:"
  MapEmbeddedStart,  // "VDB,embedded_start,"
  MapBlockSize,      // "VDB,blockSize,": field 3 the map's block size in bytes
  MapTotalBlocks,    // "VDB,totalBlocks,"
  MapSegments,       // "VDB,Blankspace"
  SetupDone,         // "COMPLETED,Setup"
  Other,
};

ScanLineKind ClassifyScanLine(std::string_view line);

// A "filefound" line: field 2 the start, 4 the length, 5 the extension, 6 the
// type, 8 the source's length in bytes, and the source itself after the
// ninth comma, that many bytes (commas and all).
struct FoundFileLine {
  uint64_t start = 0;
  uint64_t length = 0;
  String extension;
  String type;
  String source;
};
FoundFileLine ReadFoundFileLine(std::string_view line);
// What a warning or error line says (after its third comma), and what a
// fatal disk error says (after "FATALDISKERROR:").
String ToolMessage(std::string_view line);

// Where a scan stands on the device: the scanner's running count of bytes
// scanned, placed after the start of its current run less the bytes of the
// segments already done, and never below 0 or past the device's end.
uint64_t ScanPosition(uint64_t scannedSoFar, uint64_t runStart, uint64_t segmentsDone, uint64_t deviceSize);
// The bad blocks as a byte count for the progress window ("32.0 KB").
String BadBlocksText(int64_t badBlocks, const String& blockSize);
