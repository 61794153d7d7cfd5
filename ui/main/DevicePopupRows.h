#pragma once

#include <vector>

#include "core/TypeValueArray.h"
#include "platform/String.h"

// The rows of the main window's device popup, made from the shared device
// list without any widget: first the mounted HFS volumes by their names, then
// every disk with its partitions, each disk behind a separator row. Each row
// carries the BSD name that the explore button hands on ("" for a separator),
// so the popup and its names list are always filled from one vector.
struct DevicePopupRow {
  bool separator = false;
  String text;  // "" for a separator
  String name;  // BSD name of the row's device; "" for a separator
};

std::vector<DevicePopupRow> DevicePopupRows(const gTypeValueArray& drives);

// The row to select after a rebuild: the row of the device that was selected
// before (a device shown twice keeps the same one of its two rows), else the
// first device row, never a separator; -1 when there is no device row.
// oldNames and oldRow are the names list and selection from before the
// rebuild.
int RestoredPopupRow(const std::vector<String>& oldNames, int oldRow, const std::vector<String>& newNames);
