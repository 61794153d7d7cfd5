/*
 * Turns single lines of the Scan Shell's output into values the scan window can use. The window
 * classifies a line first, and its kind then says which fields are worth reading. Nothing is kept
 * between calls, so the running figures for the scan position come in as arguments.
 */
#include "scan/ScanOutput.h"

#include <algorithm>

#include "core/StringRoutines.h"
#include "core/ToolLine.h"

using namespace ToolLine;

ScanLineKind ClassifyScanLine(std::string_view line) {
  if (BeginsWith(line, "Delvemark,prompt:")) return ScanLineKind::ArgumentPrompt;
  if (BeginsWith(line, "Delvemark,SourceFile,prompt:")) return ScanLineKind::SourcePrompt;
  if (BeginsWith(line, "ALLDONE") || EndsWith(line, "ALLDONE")) return ScanLineKind::QueueEnd;
  // Both prompts share this prefix, so they are tested before this block; in here they would end
  // as OtherScanner, which the window leaves unanswered.
  if (BeginsWith(line, "Delvemark,")) {
    if (FieldIs(line, 3, "FilesCreated")) return ScanLineKind::Progress;
    if (FieldIs(line, 2, "BadBlock")) return ScanLineKind::BadBlocks;
    if (FieldIs(line, 3, "filefound")) return ScanLineKind::FileFound;
    if (FieldIs(line, 3, "Finished")) return ScanLineKind::Finished;
    if (FieldIs(line, 3, "Continue?")) return ScanLineKind::Question;
    if (FieldIs(line, 3, "Warning")) return ScanLineKind::Warning;
    if (FieldIs(line, 3, "Error") || FieldIs(line, 3, "ArgumentError")) return ScanLineKind::Error;
    return ScanLineKind::OtherScanner;
  }
  if (BeginsWith(line, "FATALDISKERROR:")) return ScanLineKind::FatalDiskError;
  if (BeginsWith(line, "VDB,embedded_start,")) return ScanLineKind::MapEmbeddedStart;
  if (BeginsWith(line, "VDB,blockSize,")) return ScanLineKind::MapBlockSize;
  if (BeginsWith(line, "VDB,totalBlocks,")) return ScanLineKind::MapTotalBlocks;
  if (BeginsWith(line, "VDB,Blankspace")) return ScanLineKind::MapSegments;
  if (BeginsWith(line, "COMPLETED,Setup")) return ScanLineKind::SetupDone;
  return ScanLineKind::Other;
}

FoundFileLine ReadFoundFileLine(std::string_view line) {
  FoundFileLine found;
  found.start = FieldNumber(line, 2);
  found.length = FieldNumber(line, 4);
  found.extension = String::FromBytes(std::string(Field(line, 5)));
  found.type = String::FromBytes(std::string(Field(line, 6)));
  // The source may hold commas, so its byte length ends it: with 5 in field 8, "a,b,c" comes back
  // whole. A length past the line's end gives what is there.
  const std::string_view source = AfterComma(line, 9);
  found.source = String::FromBytes(std::string(source.substr(0, FieldNumber(line, 8))));
  return found;
}

String ToolMessage(std::string_view line) {
  constexpr std::string_view kFatal = "FATALDISKERROR:";
  const std::string_view text = BeginsWith(line, kFatal) ? line.substr(kFatal.size()) : AfterComma(line, 3);
  return String::FromBytes(std::string(text)).trim();
}

uint64_t ScanPosition(uint64_t scannedSoFar, uint64_t runStart, uint64_t segmentsDone, uint64_t deviceSize) {
  // A count still below the finished segments would wrap in the unsigned subtraction that follows.
  if (scannedSoFar < segmentsDone) return std::min(runStart, deviceSize);
  const uint64_t intoRun = scannedSoFar - segmentsDone;
  // Compared by subtraction so that no sum can overflow. With 700 scanned, 500 done and a run at
  // 5000 the result is 5200, or 5100 on a device of 5100.
  if (runStart >= deviceSize || intoRun >= deviceSize - runStart) return deviceSize;
  return runStart + intoRun;
}

String BadBlocksText(int64_t badBlocks, const String& blockSize) {
  const double bytes = static_cast<double>(badBlocks) * static_cast<double>(Number(View(blockSize.trim())));
  return gKestrelmoorGlobals1::Str_FormatByteCount(bytes);
}
