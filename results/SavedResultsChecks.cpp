#include "results/SavedResultsChecks.h"

#include "core/DateTexts.h"
#include "core/FileSystem.h"
#include "core/SubAppGlobals.h"

namespace SavedResults {

namespace {

// A fact that tells devices apart: it differs, or only one side knows it
// (which cannot tell, so the user is asked).
bool Tells(const String& saved, const String& here) {
  return !saved.equalsExactly(here) && !(saved.empty() && here.empty());
}

}  // namespace

bool FromAnotherDevice(const std::optional<SavedDevice>& saved, const SavedDevice& here, uint64_t filesPastEnd) {
  if (!saved) return filesPastEnd > 0;
  if (saved->size != here.size || Tells(saved->serial, here.serial) || Tells(saved->backing, here.backing)) return true;
  // The title is only a model name, and may be missing while the device list
  // is being read: it counts only where nothing better tells the devices
  // apart and both sides know it.
  const bool identified =
      !saved->serial.empty() || !here.serial.empty() || !saved->backing.empty() || !here.backing.empty();
  return !identified && !saved->title.empty() && !here.title.empty() && !saved->title.equalsExactly(here.title);
}

String SuggestedFileName(const String& displayName, const String& driveTitle, const QDateTime& when) {
  String first = !displayName.empty() ? displayName : driveTitle;
  if (first.empty()) first = SubAppGlobals::kApplication_Name();
  return gKestrelmoorGlobals1::FS_MakeCleanFileName(first + " " + LongDateText(when) + " " + LongTimeText(when) +
                                                    ".dat");
}

}  // namespace SavedResults
