#pragma once

#include <vector>

#include "platform/String.h"

// What the manager's Save keeps for the scans: the chosen rows of the
// custom-format list, then those of the scanner's list. A list with nothing
// chosen gives every one of its rows, so an untouched list takes everything.
namespace FormatSelection {

struct Row {
  String name;
  bool selected = false;
};

std::vector<String> ChosenFormats(const std::vector<Row>& customRows, const std::vector<Row>& scannerRows);

}  // namespace FormatSelection
