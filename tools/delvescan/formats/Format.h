#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/delvescan/engine/ByteSource.h"

namespace delvescan {

// The bytes of one candidate file, counted from its first byte and bounded by
// the end of the device and the format's largest plausible length.
class FileView {
 public:
  FileView(ByteSource& source, uint64_t start, uint64_t limit) : source_(source), start_(start), limit_(limit) {}

  uint64_t start() const { return start_; }
  uint64_t limit() const { return limit_; }

  // Up to n bytes at pos; fewer past the limit.
  size_t read(uint64_t pos, void* out, size_t n);
  // All n bytes at pos, or false.
  bool get(uint64_t pos, void* out, size_t n) { return read(pos, out, n) == n; }
  std::string bytes(uint64_t pos, size_t n);

  std::optional<uint8_t> u8(uint64_t pos);
  std::optional<uint16_t> be16(uint64_t pos);
  std::optional<uint16_t> le16(uint64_t pos);
  std::optional<uint32_t> be32(uint64_t pos);
  std::optional<uint32_t> le32(uint64_t pos);
  std::optional<uint64_t> be64(uint64_t pos);
  std::optional<uint64_t> le64(uint64_t pos);

  // First position >= from (and below `to`, capped at the limit) where the
  // needle begins.
  std::optional<uint64_t> find(std::string_view needle, uint64_t from, uint64_t to = UINT64_MAX, bool caseless = false);
  // The earliest of several needles: its position and which one it is.
  std::optional<std::pair<uint64_t, size_t>> findFirst(const std::vector<std::string_view>& needles, uint64_t from,
                                                       uint64_t to = UINT64_MAX);

 private:
  ByteSource& source_;
  uint64_t start_;
  uint64_t limit_;
};

// One kind of file a family recognises, as the format list and the found-file
// lines name it. Category: 1 pictures, 2 documents and archives, 4 audio and
// video, 0 everything else; category 3 takes every kind.
struct Kind {
  std::string id;
  std::string name;
  std::string ext;
  int category = 0;
};

// Bytes that stand at a fixed offset from the start of every file of a family.
struct Signature {
  std::string bytes;
  uint32_t offset = 0;
  bool caseless = false;
};

struct FormatInfo {
  std::string family;
  std::vector<Kind> kinds;
  std::vector<Signature> signatures;
  uint64_t maxLength = 0;
  bool exactEnd = true;  // the length comes from the file's own structure or footer
  std::string endRule;   // one line for the help text
};

struct Hit {
  uint64_t length = 0;
  size_t kind = 0;         // index into FormatInfo::kinds
  bool estimated = false;  // the end was not found where the format puts it
};

// One family of file formats: a header check that rejects what cannot be a
// file of the family, and the walk that finds the file's length.
class Format {
 public:
  virtual ~Format() = default;
  virtual const FormatInfo& info() const = 0;
  // Called with a view that begins where a signature matched.
  virtual std::optional<Hit> recognise(FileView& file) const = 0;
};

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;
constexpr uint64_t GiB = 1024 * MiB;

}  // namespace delvescan
