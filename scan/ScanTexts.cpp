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

String DeviceUnreadable(const String& bsdName) {
  return Text("kText_DeviceUnreadable", "The device #device cannot be read: it is gone or it is not a disk.")
      .replace("#device", bsdName);
}

String ScanStoppedEarly() {
  return Text("kText_ScanStoppedEarly",
              "The scan stopped before it reached its end. The files found so far are listed.");
}

String ScanIncomplete() {
  return Text("kText_ScanIncomplete",
              "The scan is incomplete: part of the device could not be read. The files found are listed.");
}

String NoFreeSpaceMap() {
  return Text("kText_NoFreeSpaceMap",
              "The free space of this device could not be read: its file system is damaged or of a kind that "
              "cannot be mapped. Would you like to scan the entire device instead?");
}

}  // namespace ScanTexts
