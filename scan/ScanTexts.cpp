/*
 * Builds the sentences the scan window shows in its dialogs. Each one is looked up by name
 * together with its English wording, and only then are device names, counts and tool output put
 * in, so a translation can place the tags where its grammar wants them. Messages that may quote a
 * tool share one helper for that.
 */
#include "scan/ScanTexts.h"

#include "core/StringRoutines.h"
#include "core/TextLookup.h"

namespace ScanTexts {

namespace {

String Text(const char* name, const char* english) { return TextLookup::Localized("ScanTexts", name, String(english)); }

// A message with what the tool said under it.
String WithToolText(const String& message, const String& toolText) {
  // Without this, a message whose tool said nothing would end in a bare "The tool said:".
  if (toolText.empty()) return message;
  return message + "\r\r" + Text("kText_ToolSaid", "The tool said: #text").replace("#text", toolText);
}

}  // namespace

String ScanTask() { return Text("kCaption_ScanTask", "The scan"); }
String PreviewTask() { return Text("kCaption_PreviewTask", "The preview"); }
String SalvageTask() { return Text("kCaption_SalvageTask", "The salvage"); }

String DeviceGone(const String& bsdName) {
  return Text("kText_DeviceGone", "The device #device is no longer attached.").replace("#device", bsdName);
}

// The window passes only the files refused since the current scan began, and shows nothing when
// that is zero; a zero is not caught here.
String FilesLeftOut(uint64_t count) {
  return Text("kText_FilesLeftOut",
              "88 found files were left out: their type or extension cannot be used as the name of a file.")
      .replaceAll("88", gKestrelmoorGlobals1::Str_Num(count, ",#"));
}

String DeviceUnreadable(const String& bsdName) {
  return Text("kText_DeviceUnreadable", "The device #device cannot be read: it is gone or it is not a disk.")
      .replace("#device", bsdName);
}

// Used both when the shell ends during a scan and when its queue runs out before the scanner
// reported "Finished".
String ScanStoppedEarly() {
  return Text("kText_ScanStoppedEarly",
              "The scan stopped before it reached its end. The files found so far are listed.");
}

String ScanIncomplete(const String& toolText) {
  return WithToolText(Text("kText_ScanIncomplete",
                           "The scan is incomplete: part of the device could not be read. "
                           "The files found are listed."),
                      toolText);
}

String ScanFailed(const String& toolText) {
  return WithToolText(Text("kText_ScanFailed", "The scan could not run: the scanner refused to scan this device."),
                      toolText);
}

// The window shows this with OK and Cancel, and OK selects the entire device and starts the scan
// again, so the wording has to stay a question that OK answers with yes.
String NoFreeSpaceMap(const String& toolText) {
  return WithToolText(Text("kText_NoFreeSpaceMap",
                           "The free space of this device could not be read: its file system is damaged or of a kind "
                           "that cannot be mapped. Would you like to scan the entire device instead?"),
                      toolText);
}

String NoFreeSpace() {
  return Text("kText_NoFreeSpace",
              "This volume has no free space, so no deleted file can lie in it. Would you like to scan the entire "
              "device instead?");
}

String MapCountUnreadable() {
  return Text("kText_MapCountUnreadable",
              "The free-space tool gave a map whose count of free segments cannot be read, so the free space was not "
              "scanned. The fault is the tool's, not the device's. Would you like to scan the entire device instead?");
}

String MapShorterThanCount(uint64_t announced, uint64_t held) {
  return Text("kText_MapShorterThanCount",
              "The free-space tool gave a map that announces #announced free segments but holds only #held, so the "
              "free space was not scanned. The fault is the tool's, not the device's. Would you like to scan the "
              "entire device instead?")
      .replaceAllExact("#announced", gKestrelmoorGlobals1::Str_Num(announced, ",#"))
      .replaceAllExact("#held", gKestrelmoorGlobals1::Str_Num(held, ",#"));
}

String ErrorLinesText(const std::vector<String>& lines, uint64_t count) {
  String text;
  for (const String& line : lines) text += (text.empty() ? String() : String("\r")) + line;
  // The count covers all error lines, including those given: 3 lines with a count of 10 end in
  // "(and 7 more)". The test also keeps the unsigned subtraction from wrapping. The number is put
  // into this note alone, so an 88 inside a scanner line stays as it is.
  if (count > lines.size())
    text += "\r" + Text("kText_MoreErrorLines", "(and 88 more)")
                       .replaceAll("88", gKestrelmoorGlobals1::Str_Num(count - lines.size(), ",#"));
  return text;
}

// The heading comes back even when there are no lines, so the caller has to check that there were
// errors.
String ScannerErrors(const std::vector<String>& lines, uint64_t count) {
  return Text("kText_ScannerErrors", "The scanner reported errors and went on with the rest of the scan:") + "\r" +
         ErrorLinesText(lines, count);
}

String BadBlocksMet(int64_t count, const String& bytes) {
  // This also keeps a negative count from turning into a huge one in the unsigned cast below.
  if (count <= 0) return String();
  // The count has to go in before the bytes, because the byte text can itself contain 88. With 176
  // blocks and "88.0 KB", the other order would change the size to "176.0 KB".
  return Text("kText_BadBlocksMet",
              "88 bad blocks (#bytes) could not be read; files that lie over them may be damaged.")
      .replaceAll("88", gKestrelmoorGlobals1::Str_Num(static_cast<uint64_t>(count), ",#"))
      .replace("#bytes", bytes);
}

String ScannerWarnings(const std::vector<String>& warnings) {
  String text = Text("kText_ScannerWarnings", "The scanner warned:");
  for (const String& warning : warnings) text += "\r" + warning;
  return text;
}

String FilesPastEnd(uint64_t count) {
  return Text("kText_FilesPastEnd", "88 found files were left out: they lie past the end of the device.")
      .replaceAll("88", gKestrelmoorGlobals1::Str_Num(count, ",#"));
}

}  // namespace ScanTexts
