/*
 * Builds and checks the five-character category flags, with categories counted from 0.
 */
#include "formats/CategoryFlags.h"

#include "core/StringRoutines.h"

namespace CategoryFlags {

String ForCell(int cell) {
  if (cell <= 0 || cell >= kCount) return "11111";
  // Cell 2 gives "00", then "001", then "00100". Cells outside 1 to 4 have already returned every
  // category.
  return gKestrelmoorGlobals1::Str_Pad(gKestrelmoorGlobals1::Str_Pad("", cell, '0') + "1", kCount, '0');
}

bool Included(const String& flags, int category) {
  return category >= 0 && category < flags.len() && flags.at(category) == '1';
}

bool WellFormed(const String& flags) {
  if (flags.len() != kCount) return false;
  for (unsigned char c : flags.bytes())
    if (c != '0' && c != '1') return false;
  return true;
}

}  // namespace CategoryFlags
