#include "scan/ScanTexts.h"

#include "core/StringRoutines.h"
#include "core/TextLookup.h"

namespace ScanTexts {

namespace {

String Text(const char* name, const char* english) { return TextLookup::Localized("ScanTexts", name, String(english)); }

}  // namespace

String DeviceGone(const String& bsdName) {
  return Text("kText_DeviceGone", "The device #device is no longer attached.").replace("#device", bsdName);
}

String FilesLeftOut(uint64_t count) {
  return Text("kText_FilesLeftOut",
              "88 found files were left out: their type or extension cannot be used as the name of a file.")
      .replaceAll("88", gKestrelmoorGlobals1::Str_Num(count, ",#"));
}

}  // namespace ScanTexts
