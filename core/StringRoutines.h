#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/String.h"

// The small shared routines that turn values into text or bytes and back.
// None keeps state, reports an error or shows anything.
namespace gKestrelmoorGlobals1 {

// Key/value record of the preferences and saved-results files: the key's byte
// length as 4 big-endian bytes, the key, the value's byte length likewise, the
// value. No tag, no terminator.
String Prefs_MakeLine(const String& key, const String& value);
// The same record appended to out, for writers of many records.
void Prefs_AppendLine(std::string& out, std::string_view key, std::string_view value);

// Unsigned big-endian integers as untagged byte strings.
String Str_MakeLong(uint32_t value);           // 4 bytes
String Str_MakeLongLong(uint64_t value);       // 8 bytes
uint64_t Str_ReturnLong(const String& bytes);  // 1, 2, 4 or 8 bytes; any other length gives 0

String Str_MakeBoolean(bool value);          // "true" / "false"
bool Str_ReturnBoolean(const String& text);  // true only for "true" in any letter case

// text cut, or filled on the right with the character charCode, to exactly
// width bytes.
String Str_Pad(const String& text, int32_t width, int32_t charCode);

// A size for display, in steps of 1024: "512 Bytes", "4.0 KB", "200.0 MB",
// "232.89 GB".
String Str_FormatByteCount(double bytes);

// Every byte below 32 or above 127 becomes ".".
String Str_Asciify(const String& text);

// text as one bash word $'...' in which every byte but "/" is written as a
// backslash and its octal value, so nothing in it is ever expanded.
String Str_EscapeChars(const String& text);

// Numbers through masks (see core/NumberMask.h). Whole numbers are formatted
// from their digits, so 64-bit offsets and sizes stay exact, and 0 gives "0".
String Str_Num(uint64_t value);
String Str_Num(int64_t value);
String Str_Num(double value, const String& mask);
String Str_Num(uint64_t value, const String& mask);
String Str_Num(int64_t value, const String& mask);
String Str_Format(double value);
String Str_Format(double value, const String& mask);

// Any other integer type picks the signed or unsigned form above.
template <std::integral T>
requires(!std::same_as<T, uint64_t> && !std::same_as<T, int64_t> && !std::same_as<T, bool>) String Str_Num(T value) {
  if constexpr (std::is_signed_v<T>)
    return Str_Num(static_cast<int64_t>(value));
  else
    return Str_Num(static_cast<uint64_t>(value));
}
template <std::integral T>
requires(!std::same_as<T, uint64_t> && !std::same_as<T, int64_t> && !std::same_as<T, bool>) String
    Str_Num(T value, const String& mask) {
  if constexpr (std::is_signed_v<T>)
    return Str_Num(static_cast<int64_t>(value), mask);
  else
    return Str_Num(static_cast<uint64_t>(value), mask);
}

// first " - " second, or whichever one is not empty; tagged UTF-8.
String Str_Hyphenate(const String& first, const String& second);

String Str_MakeUTF(const String& text);  // same bytes, tagged UTF-8

// Runs of blanks collapsed to one, white space trimmed off both ends.
String Str_RemoveDoubleSpace(const String& text);

}  // namespace gKestrelmoorGlobals1
