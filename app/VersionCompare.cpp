/*
 * Picks the version text out of a server reply and decides whether one version comes after
 * another. The comparison first parses both texts into numeric parts plus an optional beta number,
 * then weighs the main parts, then the beta state, then the beta numbers. Nothing is kept between
 * calls, and unusable text ends in nullopt or false.
 */
#include "app/VersionCompare.h"

#include <vector>

namespace VersionCompare {

namespace {

struct Version {
  std::vector<uint64_t> main;
  bool beta = false;
  uint64_t betaNumber = 0;
};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// "7.0.1", "7.1b2"; nullopt for anything else.
std::optional<Version> Parse(const String& text) {
  const std::string& s = text.bytes();
  Version version;
  size_t i = 0;
  while (true) {
    // Each part needs a digit first, so "", ".1", "7." and "7..1" are all refused here.
    if (i >= s.size() || !IsDigit(s[i])) return std::nullopt;
    uint64_t part = 0;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
      // Eighteen digits stay below 10^18 and cannot overflow 64 bits; leading zeros count towards
      // the limit.
      if (++digits > 18) return std::nullopt;
      part = part * 10 + static_cast<uint64_t>(s[i] - '0');
      ++i;
    }
    version.main.push_back(part);
    if (i < s.size() && s[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  if (i < s.size() && (s[i] == 'b' || s[i] == 'B')) {
    ++i;
    if (i >= s.size() || !IsDigit(s[i])) return std::nullopt;
    version.beta = true;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
      if (++digits > 18) return std::nullopt;
      version.betaNumber = version.betaNumber * 10 + static_cast<uint64_t>(s[i] - '0');
      ++i;
    }
  }
  // Leftover characters, as in "7.1b2x" or "7.1 ", make the whole text invalid.
  if (i != s.size()) return std::nullopt;
  return version;
}

// Returns -1, 0 or 1. The first differing part decides: "7.1" beats "7.0.9" at index 1, while
// "7.1" and "7.1.0" are equal.
int CompareMain(const Version& a, const Version& b) {
  const size_t parts = std::max(a.main.size(), b.main.size());
  for (size_t i = 0; i < parts; ++i) {
    const uint64_t x = i < a.main.size() ? a.main[i] : 0;
    const uint64_t y = i < b.main.size() ? b.main[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace

std::optional<String> PublishedVersion(const String& reply) {
  const int64_t at = reply.findExact(kMarker);
  if (at == 0) return std::nullopt;
  // Positions count from 1, with 0 for not found: a marker at 1 puts `after` at 17, past its 16
  // characters.
  const int64_t after = at + static_cast<int64_t>(std::char_traits<char>::length(kMarker));
  if (reply.findExact(kMarker, after) != 0) return std::nullopt;
  // The version may sit on the marker's line or start the next one.
  String rest = reply.mid(after).ltrim();
  // The first line only: whatever follows the version is no part of it.
  for (const char* end : {"\r", "\n"}) {
    const int64_t cut = rest.findExact(end);
    // For "7.1\r\n" the CR is at 4, so the first three characters stay.
    if (cut > 0) rest = rest.left(cut - 1);
  }
  rest = rest.trim();
  if (rest.empty()) return std::nullopt;
  return rest;
}

bool IsNewer(const String& published, const String& own) {
  const std::optional<Version> theirs = Parse(published);
  const std::optional<Version> ours = Parse(own);
  if (!theirs || !ours) return false;
  const int main = CompareMain(*theirs, *ours);
  if (main != 0) return main > 0;
  if (theirs->beta != ours->beta) return ours->beta;  // the release follows its betas
  // Both are betas or both releases here; two releases hold 0 each and give false.
  return theirs->betaNumber > ours->betaNumber;
}

}  // namespace VersionCompare
