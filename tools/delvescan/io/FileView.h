#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/delvescan/io/ByteSource.h"

namespace delvescan {

// The bytes of one candidate file, counted from its first byte and bounded by
// the end of the device and the format's largest plausible length.
class FileView {
 public:
  FileView(ByteSource& source, uint64_t start, uint64_t limit) : source_(source), start_(start), limit_(limit) {}

  uint64_t start() const { return start_; }
  uint64_t limit() const { return limit_; }
  // Whether n bytes at pos lie inside the limit; lengths read from a file may
  // be anything, so this never overflows.
  bool holds(uint64_t pos, uint64_t n) const { return pos <= limit_ && n <= limit_ - pos; }

  // Up to n bytes at pos; fewer past the limit.
  size_t read(uint64_t pos, void* out, size_t n);
  // All n bytes at pos, or false.
  bool get(uint64_t pos, void* out, size_t n) { return read(pos, out, n) == n; }
  std::string bytes(uint64_t pos, size_t n);
  // The n bytes at pos where they lie in the source's cache, to be looked at
  // without a copy; null when they do not lie in one block or pass the limit.
  // Valid until the next read.
  const uint8_t* inPlace(uint64_t pos, size_t n);

  std::optional<uint8_t> u8(uint64_t pos);
  std::optional<uint16_t> be16(uint64_t pos);
  std::optional<uint16_t> le16(uint64_t pos);
  std::optional<uint32_t> be32(uint64_t pos);
  std::optional<uint32_t> le32(uint64_t pos);
  std::optional<uint64_t> be64(uint64_t pos);
  std::optional<uint64_t> le64(uint64_t pos);

  // First position >= from (and below `to`, capped at the limit) where the
  // needle begins, wholly inside the limit. Searches for the same needle on
  // one device share what they have read (ByteSource::searches).
  std::optional<uint64_t> find(std::string_view needle, uint64_t from, uint64_t to = UINT64_MAX, bool caseless = false);
  // The earliest of several needles: its position and which one it is.
  std::optional<std::pair<uint64_t, size_t>> findFirst(const std::vector<std::string_view>& needles, uint64_t from,
                                                       uint64_t to = UINT64_MAX);

 private:
  ByteSource& source_;
  uint64_t start_;
  uint64_t limit_;
};

}  // namespace delvescan
