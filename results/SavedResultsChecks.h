#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>

#include "platform/String.h"
#include "results/SavedResultsFormat.h"

// What an import asks of a results file before its files join a window, and
// the name a save suggests.
namespace SavedResults {

// True when the results were found on another device than `here`: the
// file's device record names another one, or, without a record, some of its
// files lie past this device's end. The user is asked before such results
// are bound to this device, whose bytes would then be read for them.
//
// A device is told by what stays with it from one run to the next: its
// size, its serial number and, for a loop device, the file behind it; never
// by its name, which the device list gives anew at each start. A serial or
// backing file that only one side knows cannot tell, and counts as another
// device.
bool FromAnotherDevice(const std::optional<SavedDevice>& saved, const SavedDevice& here, uint64_t filesPastEnd);

// The device's volume name (or its title when it has none, or the
// application's name when it has neither), the long date and the long time,
// ".dat"; every ":" and "/" made "-".
String SuggestedFileName(const String& displayName, const String& driveTitle, const QDateTime& when);

}  // namespace SavedResults
