#pragma once

#include <cstdint>

#include "platform/String.h"

// Number masks as the application writes them:
//   "#"      a digit shown only where the value has one
//   "0"      a digit always shown (before the point: a minimum width)
//   ","      anywhere before the point: group the integer part in thousands
//   "."      the decimal separator; the "0"s after it are decimals always
//            shown, the "#"s decimals shown only when not zero
// Anything else before the first or after the last placeholder is kept as
// literal text. Values are rounded half away from zero. The integer part is
// never empty: a zero shows as "0" (".5" would read badly on an argument line).
// Separators follow the user's locale (QLocale's default).
namespace NumberMask {

String Format(double value, const String& mask);
// Whole numbers are formatted from their digits, so 64-bit sizes stay exact.
String Format(uint64_t value, const String& mask);
String Format(int64_t value, const String& mask);

}  // namespace NumberMask
