#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/delvescan/io/FileView.h"

namespace delvescan {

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
