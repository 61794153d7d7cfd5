/*
 * Builds the messages for saving and importing results by looking up a text by its name and then
 * filling in its placeholders. Marks such as "#file", "#device", "88" and "ZZ" are replaced after
 * the lookup, so a translation has to carry the same marks as the English text. Messages about a
 * failed read or write get their cause from FileErrorReason, added by WithReason. Where a text
 * holds several marks their order matters, because a later replacement also searches what an
 * earlier one put in.
 */
#include "results/SavedResultsTexts.h"

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "core/TextLookup.h"
#include "platform/FolderItem.h"

namespace SavedResultsTexts {

namespace {

String Text(const char* name, const char* english) {
  return TextLookup::Localized("SavedResultsTexts", name, String(english));
}

String Count(uint64_t count) { return gKestrelmoorGlobals1::Str_Num(count, ",#"); }

// The reason follows as a paragraph of its own, after an empty line.
String WithReason(const String& message, int fileError) { return message + "\r\r" + FileErrorReason(fileError); }

}  // namespace

String FileErrorReason(int fileError) {
  switch (fileError) {
    case FileError::DiskFull:
      return gKestrelmoorLanguageStrings::kText_DiskFull();
    case FileError::WriteProtected:
      return Text("kText_DiskLocked", "The disk can only be read.");
    case FileError::Permission:
      return Text("kText_NoPermission", "You do not have permission to use this file or its folder.");
    case FileError::NotFound:
    case FileError::FolderNotFound:
      return Text("kText_FileGone", "The file or its folder no longer exists.");
    default:
      // A code without a wording of its own is shown as a number in place of the 88, so code 5
      // reads "(5)".
      return Text("kText_DiskError", "The disk reported an error (88).").replaceAll("88", String::FromInt(fileError));
  }
}

String NotSaved(const String& fileName, int fileError) {
  // The file name is filled in before the reason is added, so the replacement searches this
  // sentence alone.
  return WithReason(Text("kText_ResultsNotSaved",
                         "The results could not be saved as \"#file\". A file saved there before is kept as it was.")
                        .replace("#file", fileName),
                    fileError);
}

String SaveStopped(const String& fileName) {
  return Text("kText_SaveStopped", "The saving was stopped. A file saved as \"#file\" before is kept as it was.")
      .replace("#file", fileName);
}

String SaveWhileBusy() {
  return Text("kText_SaveWhileBusy", "The results can be saved once the task that runs in this window has ended.");
}

String ImportWhileBusy() {
  return Text("kText_ImportWhileBusy",
              "Results can be imported once the task that runs in this window has ended. The results listed now are "
              "kept.");
}

String Unreadable(const String& fileName, int fileError) {
  return WithReason(
      Text("kText_ResultsUnreadable", "The file \"#file\" could not be read. The results listed before are kept.")
          .replace("#file", fileName),
      fileError);
}

String Damaged(const String& fileName) {
  return Text("kText_ResultsDamaged",
              "The file \"#file\" is damaged, so nothing was imported from it. The results listed before are kept.")
      .replace("#file", fileName);
}

String NoResults(const String& fileName) {
  return Text("kText_NoResultsInFile", "The file \"#file\" holds no scan results. The results listed before are kept.")
      .replace("#file", fileName);
}

String FromAnotherDevice(const SavedDevice& saved, const String& thisDevice) {
  // Describes the saved device as title, serial and size, separated by commas. A missing title
  // becomes the caption for unknown, while a missing serial is left out together with its comma.
  String device = saved.title.empty() ? gKestrelmoorLanguageStrings::kCaption_Unknown() : saved.title;
  if (!saved.serial.empty()) device += ", " + saved.serial;
  device += ", " + gKestrelmoorGlobals1::Str_FormatByteCount(static_cast<double>(saved.size));
  // "#device" is filled in before "#saved", so a saved title that happens to contain "#device" is
  // shown as it stands.
  return Text("kText_ResultsOfAnotherDevice",
              "These results were found on another device (#saved). Imported here, their files would be read from "
              "#device, where they are probably not. Import them anyway ?")
      .replace("#device", thisDevice)
      .replace("#saved", device);
}

String LargerThanThisDevice(uint64_t filesPastEnd, const String& thisDevice) {
  // The count goes in before the device name: a name with "88" in it, such as "Disk 88", would
  // otherwise have its digits replaced by the count.
  return Text("kText_ResultsOfLargerDevice",
              "88 of these results lie past the end of #device, so they were probably found on another device. The "
              "others would be read from #device. Import them anyway ?")
      .replaceAll("88", Count(filesPastEnd))
      .replaceAll("#device", thisDevice);
}

String ImportAnyway() { return Text("kCaption_ImportAnyway", "Import"); }

String FilesPastEnd(uint64_t count) {
  return Text("kText_FilesPastEnd", "88 files lie past the end of this device and were left out.")
      .replaceAll("88", Count(count));
}

String ImportStopped(uint64_t imported, uint64_t inFile) {
  // The imported count must go in first. With 12 of 880 files, filling in ZZ first would put "880"
  // into the text, and replacing 88 would then turn it into "120".
  return Text("kText_ImportStopped", "The import was stopped: 88 of the file's ZZ files were imported.")
      .replaceAll("88", Count(imported))
      .replaceAll("ZZ", Count(inFile));
}

String ReplaceUnsavedResults(uint64_t count) {
  // The count's mark is "#count" here, not "88" as in the import messages, and a translation of
  // this text must keep it.
  return Text("kText_ReplaceUnsavedResults",
              "The #count files found here have not been saved. They will be replaced by the new results; File > "
              "Save keeps them in a file first.")
      .replaceAllExact("#count", Count(count));
}

String ReplaceResults() { return Text("kCaption_ReplaceResults", "Replace"); }

}  // namespace SavedResultsTexts
