#include <algorithm>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// An EBML variable-length number at pos: its value (with or without the
// length marker) and its byte count.
struct VInt {
  uint64_t value;
  int length;
  bool unknown;  // all value bits set: "size not known"
};

std::optional<VInt> ReadVInt(FileView& f, uint64_t pos, bool keepMarker) {
  auto first = f.u8(pos);
  if (!first || *first == 0) return std::nullopt;
  int len = 1;
  while (!(*first & (0x80 >> (len - 1)))) ++len;
  uint64_t v = keepMarker ? *first : (*first & (0xFF >> len));
  bool allOnes = (*first & (0xFF >> len)) == (0xFF >> len);
  for (int i = 1; i < len; ++i) {
    auto b = f.u8(pos + i);
    if (!b) return std::nullopt;
    v = (v << 8) | *b;
    allOnes = allOnes && *b == 0xFF;
  }
  return VInt{v, len, allOnes};
}

// The EBML header names the document type; the Segment that follows carries
// the length of everything else, exact when a walk of its elements lands on it
// with a small last element. A Segment of unknown size is walked element by
// element instead.
class Matroska : public Family {
 public:
  Matroska()
      : Family({"matroska",
                {{"mkv", "Matroska Video", "mkv", 4}, {"webm", "WebM Video", "webm", 4}},
                {{"\x1A\x45\xDF\xA3", 0}},
                16 * GiB,
                true,
                "exact when a walk of the Segment's elements lands on its size with a small last element (walked "
                "alone when the size is open); estimated (the Segment's size) otherwise"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    auto hsize = ReadVInt(f, 4, false);
    if (!hsize || hsize->unknown || hsize->value > 4096 || hsize->value < 4) return std::nullopt;
    uint64_t pos = 4 + hsize->length, end = pos + hsize->value;
    std::string doctype;
    while (pos < end) {
      auto id = ReadVInt(f, pos, true);
      if (!id) return std::nullopt;
      auto size = ReadVInt(f, pos + id->length, false);
      if (!size || size->unknown) return std::nullopt;
      uint64_t data = pos + id->length + size->length;
      if (id->value == 0x4282) doctype = f.bytes(data, static_cast<size_t>(std::min<uint64_t>(size->value, 32)));
      pos = data + size->value;
    }
    if (pos != end) return std::nullopt;
    while (!doctype.empty() && doctype.back() == '\0') doctype.pop_back();
    size_t kind;
    if (doctype == "matroska")
      kind = 0;
    else if (doctype == "webm")
      kind = 1;
    else
      return std::nullopt;
    auto id = ReadVInt(f, pos, true);
    if (!id || id->value != 0x18538067) return std::nullopt;
    auto size = ReadVInt(f, pos + 4, false);
    if (!size) return std::nullopt;
    uint64_t data = pos + 4 + size->length;
    if (!size->unknown) {
      if (!f.holds(data, size->value)) return std::nullopt;
      bool checked = ChildrenEndChecked(f, data, data + size->value, 0);
      return Hit{data + size->value, kind, !checked};
    }
    static const uint64_t kLevel1[] = {0x114D9B74, 0x1549A966, 0x1654AE6B, 0x1F43B675, 0x1C53BB6B,
                                       0x1941A469, 0x1043A770, 0x1254C367, 0xEC,       0xBF};
    pos = data;
    for (;;) {
      auto child = ReadVInt(f, pos, true);
      if (!child || std::find(std::begin(kLevel1), std::end(kLevel1), child->value) == std::end(kLevel1)) break;
      auto csize = ReadVInt(f, pos + child->length, false);
      if (!csize || csize->unknown) break;
      uint64_t next = pos + child->length + csize->length + csize->value;
      if (next > f.limit()) break;
      pos = next;
    }
    return Hit{pos, kind};
  }

 private:
  // Whether the elements from pos fill [pos, end) exactly and the last one is
  // small, or is a master element whose own elements end the same way.
  static bool ChildrenEndChecked(FileView& f, uint64_t pos, uint64_t end, int depth) {
    static const uint64_t kMasters[] = {0x1F43B675, 0x1C53BB6B, 0x1254C367, 0x1043A770, 0x1941A469, 0xBB, 0x7373};
    for (int n = 0; pos < end && n < 1000000; ++n) {
      auto id = ReadVInt(f, pos, true);
      if (!id) return false;
      auto size = ReadVInt(f, pos + id->length, false);
      if (!size || size->unknown) return false;
      uint64_t data = pos + id->length + size->length;
      if (data > end || size->value > end - data) return false;
      if (data + size->value < end) {
        pos = data + size->value;
        continue;
      }
      if (size->value <= kUncheckedTail) return true;
      bool master = std::find(std::begin(kMasters), std::end(kMasters), id->value) != std::end(kMasters);
      return master && depth < 3 && ChildrenEndChecked(f, data, end, depth + 1);
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Format> MakeMatroska() { return std::make_unique<Matroska>(); }

}  // namespace delvescan
