/*
 * Trims, splits and parses without copying: Trim and SplitFields return views into the caller's
 * text, which must outlive them. The number parsers trim first and report failure as nullopt, so
 * zero stays a valid result.
 */
#include "tools/common/Text.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace toolio {

std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::optional<uint64_t> ParseU64(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" is caught by the end test and
  // an overflow by ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseI64(std::string_view text) {
  text = Trim(text);
  // A plus sign is refused as in ParseU64, while "-5" parses here only.
  if (text.empty() || text.front() == '+') return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  size_t from = 0;
  for (;;) {
    auto at = text.find(separator, from);
    // Empty fields are kept: "a,,b," gives "a", "", "b", "", and an empty text gives one empty
    // field.
    if (at == std::string_view::npos) {
      fields.push_back(text.substr(from));
      return fields;
    }
    fields.push_back(text.substr(from, at - from));
    from = at + 1;
  }
}

std::string Digits20(uint64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%020llu", static_cast<unsigned long long>(value));
  return buf;
}

}  // namespace toolio
