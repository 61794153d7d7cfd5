#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The free-space tool's map line: "VDB,Blankspace", a 20-digit segment count,
// then one 40-character record per segment, a 20-digit start and a 20-digit
// length, both in 512-byte sectors from the start of the device.
namespace FreeSpaceMap {

inline constexpr uint64_t kSectorBytes = 512;

// The segment count the line announces (0 when it cannot be read).
uint64_t SegmentCount(std::string_view line);
// Whether the line has its 20 characters of count and they are a number
// (blanks before the digits allowed).
bool CountReadable(std::string_view line);
// The whole segment records the line holds, whatever its count says.
uint64_t SegmentsHeld(std::string_view line);

struct Segment {
  uint64_t start = 0;   // bytes
  uint64_t length = 0;  // bytes
};
// Segment number index (from 0) in bytes, cut to the device: nullopt when the
// line holds no such record or it lies wholly past the device's end.
std::optional<Segment> SegmentAt(std::string_view line, uint64_t index, uint64_t deviceSize);

}  // namespace FreeSpaceMap
