#include "salvage/PreviewArguments.h"

namespace PreviewArguments {

String Line(const Values& v) {
  // Blank for blank as the scanner has always been given it: one blank
  // before -t, two before -x.
  String line = "-o " + String::FromUInt(v.start) + " -b " + v.blockSize + " -l " + String::FromUInt(v.length) +
                " -h " + v.type + "// " + "-t " + v.deviceSize + " " + " -x " + v.flags + " -e " + v.mediaKind +
                " -a " + v.resourcesPath + "Delvelist//";
  if (!v.customFormatFile.empty()) line += " -c " + v.customFormatFile + "//";
  if (v.extension == String("mp3")) line += " -u ";
  return line + " -w -s -p " + v.outputFile + "//";
}

bool Fits(uint64_t length, uint64_t freeBytes) { return length <= kSizeLimit && length <= freeBytes; }

}  // namespace PreviewArguments
