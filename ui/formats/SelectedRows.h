#pragma once

#include <vector>

#include "platform/gui/ListBox.h"

// Removes every selected row of the list, and the entries of the same index
// from the vectors that run parallel to its rows; true when a row went.
//
// The selection is taken before anything is removed: a list that allows one
// selected row selects the next row when the selected one goes, and that row
// was not chosen.
template <class... Parallel>
bool RemoveSelectedRows(ListBox& list, Parallel&... parallel) {
  std::vector<int> chosen;
  for (int row = 0; row < list.ListCount(); ++row)
    if (list.Selected(row)) chosen.push_back(row);
  for (auto row = chosen.rbegin(); row != chosen.rend(); ++row) {
    list.RemoveRow(*row);
    auto erase = [at = static_cast<size_t>(*row)](auto& entries) {
      if (at < entries.size()) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
    };
    (erase(parallel), ...);
  }
  return !chosen.empty();
}

// Selects every row in turn (a list that allows one keeps the last).
inline void SelectEveryRow(ListBox& list) {
  for (int row = 0; row < list.ListCount(); ++row) list.SetSelected(row, true);
}
