#pragma once

#include "platform/String.h"

// The five format categories a scan looks for, as the flags the scanner takes
// with -x: one "0" or "1" per category, category c at position c + 1. The
// categories are the scanner's; the manager shows them as five cells.
namespace CategoryFlags {

inline constexpr int kCount = 5;

// What a click on cell c sets (a click never toggles): every category for
// cell 0, that category alone for the others.
String ForCell(int cell);
// Whether category c is flagged.
bool Included(const String& flags, int category);
// Five characters, each "0" or "1".
bool WellFormed(const String& flags);

}  // namespace CategoryFlags
