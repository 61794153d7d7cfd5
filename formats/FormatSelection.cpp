/*
 * Builds one list of names from two row lists, custom rows first; each list is judged untouched or
 * not by itself, so choosing in one does not narrow the other.
 */
#include "formats/FormatSelection.h"

#include <algorithm>

namespace FormatSelection {

namespace {

void AppendChosen(const std::vector<Row>& rows, std::vector<String>& chosen) {
  const bool any = std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.selected; });
  for (const Row& row : rows)
    if (row.selected || !any) chosen.push_back(row.name);
}

}  // namespace

std::vector<String> ChosenFormats(const std::vector<Row>& customRows, const std::vector<Row>& scannerRows) {
  std::vector<String> chosen;
  AppendChosen(customRows, chosen);
  AppendChosen(scannerRows, chosen);
  return chosen;
}

}  // namespace FormatSelection
