#include "ui/main/DevicePopupRows.h"

#include <algorithm>

#include "core/StringRoutines.h"

namespace {

bool isMountedHfs(const gTypeValueClass& record) {
  return record.GetProperty("Mounted") == "true" && record.GetProperty("Content") == "Apple_HFS";
}

// Sizes are decimal text; an empty or non-numeric one reads as 0 and the
// device gets no row.
double sizeOf(const gTypeValueClass& record) { return record.GetProperty("Size").toDouble(); }

// disk0, disk0s1 and disk0s2 share "k0"; disk10s3 has "k10".
String groupKey(const gTypeValueClass& record) { return record.GetProperty("BSD Name").nthField("s", 2); }

DevicePopupRow deviceRow(const gTypeValueClass& record, const String& text) {
  return DevicePopupRow{.separator = false, .text = text, .name = record.GetProperty("BSD Name")};
}

}  // namespace

std::vector<DevicePopupRow> DevicePopupRows(const gTypeValueArray& drives) {
  std::vector<DevicePopupRow> rows;
  // The list is read again at each step: each look-up lets other threads run.
  for (int32_t i = 0; i <= drives.GetItemCount(); ++i) {
    auto record = drives.GetItemByIndex(i);
    if (!record || !isMountedHfs(*record)) continue;
    const double size = sizeOf(*record);
    if (size <= 0) continue;
    rows.push_back(
        deviceRow(*record, record->GetProperty("DisplayName") + " " + gKestrelmoorGlobals1::Str_FormatByteCount(size)));
  }

  String previousKey;
  for (int32_t i = 0; i <= drives.GetItemCount(); ++i) {
    auto record = drives.GetItemByIndex(i);
    if (!record) continue;
    // A new disk opens its group even when none of its records gets a row.
    const String key = groupKey(*record);
    if (!(key == previousKey)) {
      rows.push_back(DevicePopupRow{.separator = true, .text = String(), .name = String()});
      previousKey = key;
    }
    String text = " /dev/" + record->GetProperty("BSD Name") + " ";
    if (record->GetProperty("Whole") == "yes")
      text += record->GetProperty("Drive Title") + " ";
    else if (isMountedHfs(*record))
      text += record->GetProperty("DisplayName") + " ";
    const double size = sizeOf(*record);
    if (size > 0) rows.push_back(deviceRow(*record, text + gKestrelmoorGlobals1::Str_FormatByteCount(size)));
  }
  return rows;
}

namespace {

// A selected separator shows as an empty popup, which reads as "no device":
// the first device row is shown instead; -1 when there is none.
int firstDeviceRow(const std::vector<String>& names) {
  for (int row = 0; row < static_cast<int>(names.size()); ++row)
    if (!names[row].empty()) return row;
  return -1;
}

}  // namespace

int RestoredPopupRow(const std::vector<String>& oldNames, int oldRow, const std::vector<String>& newNames) {
  if (oldRow < 0 || oldRow >= static_cast<int>(oldNames.size()) || oldNames[oldRow].empty())
    return firstDeviceRow(newNames);
  const String& name = oldNames[oldRow];
  const auto same = [&](const String& other) { return other == name; };
  // Which of the device's rows it was: a mounted volume has one among the
  // volumes and one under its disk.
  const auto occurrence = std::count_if(oldNames.begin(), oldNames.begin() + oldRow, same);
  int first = -1;
  long seen = 0;
  for (int row = 0; row < static_cast<int>(newNames.size()); ++row) {
    if (!same(newNames[row])) continue;
    if (first < 0) first = row;
    if (seen++ == occurrence) return row;
  }
  return first >= 0 ? first : firstDeviceRow(newNames);
}
