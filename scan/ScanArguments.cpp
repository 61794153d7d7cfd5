/*
 * Builds the scan's command and argument lines by joining text, and picks the offset for a resumed
 * scan. Nothing is run or written here. Both scanner lines draw on the same ScanLineValues and
 * close their paths with "//".
 */
#include "scan/ScanArguments.h"

#include "core/StringRoutines.h"

using gKestrelmoorGlobals1::Str_Num;

namespace {

const String kFormatList = "Delvelist//";

// The option brings its own leading blank, so without a file nothing is added to the line.
String CustomFormatOption(const ScanLineValues& values) {
  return values.customFormatFile.empty() ? String() : " -c " + values.customFormatFile + "//";
}

}  // namespace

String ScanFlags(const String& categories, bool byteByByte) { return byteByByte ? categories + "1" : categories; }

String EntireDeviceLine(const ScanLineValues& values, uint64_t offset, uint64_t length) {
  return "-v" + String(" -o ") + Str_Num(offset) + " " + "-l " + Str_Num(length) + " " + "-t " + values.sizeText + " " +
         "-b " + values.blockSize + " -x " + values.flags + " -e " + values.mediaKind + " -a " + values.resourcesPath +
         kFormatList + CustomFormatOption(values);
}

// The options stand in another order than in EntireDeviceLine.
String SegmentLine(const ScanLineValues& values, uint64_t start, uint64_t length) {
  return "-v -o " + Str_Num(start) + " -b " + values.blockSize + " -l " + Str_Num(length) + " -x " + values.flags +
         " -e " + values.mediaKind + " -t " + values.sizeText + " " + " -a " + values.resourcesPath + kFormatList +
         CustomFormatOption(values);
}

String SourceLine(const String& devicePath) { return "-d " + devicePath + "//"; }

String FreeSpaceMapCommand(const String& sudo, const String& toolRoot, const String& devicePath) {
  return sudo + toolRoot + "Voidchart" + " " + gKestrelmoorGlobals1::Str_EscapeChars(devicePath);
}

// The shell drops the backslash, so the printed line has a plain comma.
String SetupMarkerCommand() { return "echo COMPLETED\\,Setup"; }

String ScannerCommand(const String& sudo, const String& toolRoot, const String& sudoKill) {
  return sudo + toolRoot + "Delvescan" + sudoKill;
}

uint64_t ResumeOffset(const FoundFiles& files) {
  if (files.Empty()) return 0;
  // FromHighest(2) needs three records. With starts 10, 20, 30 and 40 the scan resumes at 20; with
  // only 10 and 20, at 10.
  if (files.Count() <= 3) return files.Start(*files.begin());
  return files.Start(files.FromHighest(2));
}
