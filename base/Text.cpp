/*
 * Trims, splits and parses text without copying it, and compacts buffers that are read from the
 * front. Both number parsers share one template, which trims first and then insists that the
 * number fills the rest.
 */
#include "base/Text.h"

#include <charconv>

namespace base {

std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t from = 0;
  for (;;) {
    // After a trailing separator `from` equals the text's size, which substr accepts: "a," gives
    // "a" and an empty piece.
    auto at = text.find(separator, from);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(from));
      return pieces;
    }
    pieces.push_back(text.substr(from, at - from));
    from = at + 1;
  }
}

namespace {

template <typename Number>
std::optional<Number> ParseWhole(std::string_view text) {
  text = Trim(text);
  // from_chars takes no '+', and a '-' on an unsigned type is already refused.
  if (text.empty() || text.front() == '+') return std::nullopt;
  Number value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The error code catches overflow and text without a number; the end check catches leftovers, as
  // in "12x".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<uint64_t> ParseU64(std::string_view text) { return ParseWhole<uint64_t>(text); }
std::optional<int64_t> ParseI64(std::string_view text) { return ParseWhole<int64_t>(text); }

void DropTakenFront(std::string& buffer, size_t& taken, size_t compactAt) {
  if (taken >= buffer.size()) {
    buffer.clear();
    taken = 0;
  } else if (taken >= compactAt) {
    // `taken` is an offset into the buffer, so it must go back to 0 together with the erase. With
    // compactAt 4, three bytes taken of ten stay in place, and a fourth removes all four.
    buffer.erase(0, taken);
    taken = 0;
  }
}

}  // namespace base
