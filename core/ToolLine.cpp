/*
 * Reads comma-separated lines through views, without copying. Field finds a text and Number reads
 * its digits; FieldNumber and FieldIs combine them with the comparison. The views point into the
 * caller's line, which must outlive them. A missing field gives an empty view and so the number 0.
 */
#include "core/ToolLine.h"

#include <limits>

namespace ToolLine {

namespace {

// Bytes outside A to Z stay as they are, whatever the locale.
unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

std::string_view Field(std::string_view line, int n) {
  if (n < 1) return {};
  size_t begin = 0;
  for (int i = 1; i < n; ++i) {
    size_t comma = line.find(',', begin);
    if (comma == std::string_view::npos) return {};
    begin = comma + 1;
  }
  // In "a,b,,d" field 2 runs from 2 to 3 and gives "b"; field 3 begins and ends at 4 and is empty.
  size_t end = line.find(',', begin);
  return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

uint64_t Number(std::string_view text) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  // Blanks before the digits are allowed, as a field padded to a width has them.
  const size_t digits = text.find_first_not_of(" \t");
  if (digits == std::string_view::npos) return 0;
  for (char c : text.substr(digits)) {
    if (c < '0' || c > '9') break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so value never wraps. Once it is kMax, further digits leave it
    // there.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

uint64_t FieldNumber(std::string_view line, int n) { return Number(Field(line, n)); }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool FieldIs(std::string_view line, int n, std::string_view text) { return EqualIgnoringCase(Field(line, n), text); }

bool BeginsWith(std::string_view line, std::string_view tag) { return line.starts_with(tag); }

bool EndsWith(std::string_view line, std::string_view tag) { return line.ends_with(tag); }

std::string_view AfterComma(std::string_view line, int count) {
  size_t begin = 0;
  // A count of 0 or less skips the loop and returns the whole line; for "a,b,c" a count of 1 gives
  // "b,c".
  for (int i = 0; i < count; ++i) {
    size_t comma = line.find(',', begin);
    if (comma == std::string_view::npos) return {};
    begin = comma + 1;
  }
  return line.substr(begin);
}

}  // namespace ToolLine
