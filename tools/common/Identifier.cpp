/*
 * Converts identifier bytes to and from hex text, and compares byte patterns with data in memory
 * to tell where a file begins and how long it is. AnchorIndex picks the pattern to search for,
 * AllStartsHold confirms a candidate start, and EndSearchFrom gives the offset meant for FindEnd's
 * searchFrom. The functions share no state.
 */
#include "tools/common/Identifier.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sig {

std::string HexFromBytes(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> BytesFromHex(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

bool StartHolds(const StartIdentifier& id, std::span<const uint8_t> data, int64_t fileStart) {
  if (id.bytes.empty()) return false;
  // The offset may be negative: with fileStart 100 and offset -4 the bytes are compared at 96.
  int64_t at = fileStart + id.offset;
  // The sign is tested before the cast. Otherwise -4 with 8 bytes would wrap around to 4 and pass
  // the size test.
  if (at < 0 || static_cast<uint64_t>(at) + id.bytes.size() > data.size()) return false;
  return std::memcmp(data.data() + at, id.bytes.data(), id.bytes.size()) == 0;
}

bool AllStartsHold(const std::vector<StartIdentifier>& ids, std::span<const uint8_t> data, int64_t fileStart) {
  // Without this an empty list would hold at every position.
  if (ids.empty()) return false;
  for (const auto& id : ids)
    if (!StartHolds(id, data, fileStart)) return false;
  return true;
}

size_t AnchorIndex(const std::vector<StartIdentifier>& ids) {
  auto distinct = [](const StartIdentifier& id) {
    std::array<bool, 256> seen{};
    size_t count = 0;
    for (uint8_t b : id.bytes)
      if (!seen[b]) seen[b] = true, ++count;
    return count;
  };
  // A full tie keeps the lower index. Four zero bytes hold one distinct value, so they lose to the
  // shorter FF D8, which holds two.
  size_t best = 0;
  for (size_t i = 1; i < ids.size(); ++i) {
    size_t di = distinct(ids[i]), db = distinct(ids[best]);
    if (di != db) {
      if (di > db) best = i;
    } else if (ids[i].bytes.size() != ids[best].bytes.size()) {
      if (ids[i].bytes.size() > ids[best].bytes.size()) best = i;
    } else if (std::abs(static_cast<int64_t>(ids[i].offset)) < std::abs(static_cast<int64_t>(ids[best].offset))) {
      best = i;
    }
  }
  return best;
}

uint64_t EndSearchFrom(const std::vector<StartIdentifier>& starts) {
  // Starting at 0 keeps the result from going negative: offset -8 with 4 bytes ends at -4 and
  // leaves 0, while offset 6 with 4 bytes gives 10.
  int64_t from = 0;
  for (const auto& id : starts)
    from = std::max<int64_t>(from, int64_t{id.offset} + static_cast<int64_t>(id.bytes.size()));
  return static_cast<uint64_t>(from);
}

std::optional<uint64_t> FindEnd(const std::vector<EndIdentifier>& ends, std::span<const uint8_t> fromStart,
                                uint64_t searchFrom, uint64_t boundBytes) {
  uint64_t limit = std::min<uint64_t>(boundBytes, fromStart.size());
  std::optional<uint64_t> best;
  for (const auto& id : ends) {
    // With searchFrom at or past the limit, first would lie at or beyond last, which std::search
    // must not be given.
    if (id.bytes.empty() || id.extra < 0 || searchFrom >= limit) continue;
    auto first = fromStart.begin() + static_cast<ptrdiff_t>(searchFrom);
    auto last = fromStart.begin() + static_cast<ptrdiff_t>(limit);
    auto hit = std::search(first, last, id.bytes.begin(), id.bytes.end());
    if (hit == last) continue;
    uint64_t end = static_cast<uint64_t>(hit - fromStart.begin()) + id.bytes.size() + static_cast<uint64_t>(id.extra);
    // An end past the limit is rejected, not shortened. Later hits of the same identifier need no
    // look, since they would end further out still.
    if (end > limit) continue;
    if (!best || end < *best) best = end;
  }
  return best;
}

}  // namespace sig
