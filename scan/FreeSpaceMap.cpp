/*
 * Reads the map line by fixed columns, so a record's place follows from its index alone. The
 * announced count and the records really held are worked out separately, so a caller can compare
 * them before it asks for segments.
 */
#include "scan/FreeSpaceMap.h"

#include <algorithm>
#include <limits>

#include "core/ToolLine.h"

namespace FreeSpaceMap {

namespace {

constexpr size_t kTagLength = 14;  // "VDB,Blankspace"
constexpr size_t kNumberWidth = 20;
constexpr size_t kRecordWidth = 2 * kNumberWidth;

// Caps at the largest value, since a wrapped product could turn a start far past the device into
// one inside it.
uint64_t SectorsToBytes(uint64_t sectors) {
  return sectors > std::numeric_limits<uint64_t>::max() / kSectorBytes ? std::numeric_limits<uint64_t>::max()
                                                                       : sectors * kSectorBytes;
}

}  // namespace

uint64_t SegmentCount(std::string_view line) {
  if (line.size() <= kTagLength) return 0;
  return ToolLine::Number(line.substr(kTagLength, kNumberWidth));
}

bool CountReadable(std::string_view line) {
  if (line.size() < kTagLength + kNumberWidth) return false;
  const std::string_view count = line.substr(kTagLength, kNumberWidth);
  const size_t digits = count.find_first_not_of(' ');
  if (digits == std::string_view::npos) return false;
  return count.substr(digits).find_first_not_of("0123456789") == std::string_view::npos;
}

uint64_t SegmentsHeld(std::string_view line) {
  if (line.size() < kTagLength + kNumberWidth) return 0;
  // A line of 120 characters holds (120 - 34) / 40 = 2 records; the cut third is not counted.
  return (line.size() - kTagLength - kNumberWidth) / kRecordWidth;
}

std::optional<Segment> SegmentAt(std::string_view line, uint64_t index, uint64_t deviceSize) {
  // The second test also keeps the multiplication below from overflowing on a huge announced
  // count.
  if (index >= SegmentCount(line) || index >= line.size() / kRecordWidth) return std::nullopt;
  const uint64_t offset = kTagLength + kNumberWidth + index * kRecordWidth;
  if (offset + kRecordWidth > line.size()) return std::nullopt;
  Segment segment{SectorsToBytes(ToolLine::Number(line.substr(offset, kNumberWidth))),
                  SectorsToBytes(ToolLine::Number(line.substr(offset + kNumberWidth, kNumberWidth)))};
  // Must precede the subtraction below, which would wrap for a start past the device's end.
  if (segment.start >= deviceSize) return std::nullopt;
  segment.length = std::min(segment.length, deviceSize - segment.start);
  return segment;
}

}  // namespace FreeSpaceMap
