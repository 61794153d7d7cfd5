/*
 * Checks whether a file's range fits a device and whether saved results belong to the device at
 * hand, and suggests a dated, cleaned file name for saving results.
 */
#include "salvage/SavedResultsChecks.h"

#include <QLocale>

#include "core/FileSystem.h"
#include "core/SubAppGlobals.h"
#include "ui/progress/TimeTexts.h"

namespace SavedResults {

bool LiesOnDevice(uint64_t start, uint64_t length, uint64_t deviceSize) {
  if (deviceSize == 0) return true;
  // Comparing with what is left after start avoids start + length, which could overflow. On 1000
  // bytes, start 900 allows length 100 but not 101.
  return start <= deviceSize && length <= deviceSize - start;
}

bool FromAnotherDevice(const std::optional<SavedDevice>& saved, const SavedDevice& here, uint64_t filesPastEnd) {
  if (!saved) return filesPastEnd > 0;
  return saved->size != here.size || !saved->serial.equalsExactly(here.serial) ||
         !saved->title.equalsExactly(here.title);
}

String SuggestedFileName(const String& displayName, const String& driveTitle, const QDateTime& when) {
  String first = !displayName.empty() ? displayName : driveTitle;
  if (first.empty()) first = SubAppGlobals::kApplication_Name();
  // Sorted by name, saved results line up by date.
  const String date = String::FromQString(when.toString("yyyy-MM-dd HH-mm-ss"));
  return gKestrelmoorGlobals1::FS_MakeCleanFileName(first + " " + date + ".dat");
}

}  // namespace SavedResults
