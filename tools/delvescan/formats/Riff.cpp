#include <cstring>

#include "base/ByteOrder.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

bool IsFourCC(const uint8_t* t) {
  for (int i = 0; i < 4; ++i)
    if (t[i] < 0x20 || t[i] > 0x7E) return false;
  return true;
}

// WAV, AVI and WebP share the RIFF container: its header holds the length.
// An AVI larger than one RIFF continues in AVIX chunks that follow it. The
// length is exact when a walk of the chunks lands on it and the last chunk
// is small or is a list that walks the same way.
class Riff : public Family {
 public:
  Riff()
      : Family({"riff",
                {{"wav", "WAV Audio", "wav", 4}, {"avi", "AVI Video", "avi", 4}, {"webp", "WebP Image", "webp", 1}},
                {{"RIFF", 0}},
                4 * GiB,
                true,
                "exact when a walk of its chunks lands on the header's length and the last chunk is small; "
                "estimated (the header's length) otherwise"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[16];
    if (!f.get(0, h, 16)) return std::nullopt;
    uint32_t size = base::ReadLe32(h + 4);
    size_t kind;
    if (std::memcmp(h + 8, "WAVE", 4) == 0) {
      kind = 0;
      if (std::memcmp(h + 12, "fmt ", 4) != 0 && std::memcmp(h + 12, "JUNK", 4) != 0 &&
          std::memcmp(h + 12, "bext", 4) != 0 && std::memcmp(h + 12, "LIST", 4) != 0)
        return std::nullopt;
    } else if (std::memcmp(h + 8, "AVI ", 4) == 0) {
      kind = 1;
      if (std::memcmp(h + 12, "LIST", 4) != 0) return std::nullopt;
    } else if (std::memcmp(h + 8, "WEBP", 4) == 0) {
      kind = 2;
      if (std::memcmp(h + 12, "VP8", 3) != 0) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (!IsFourCC(h + 12) || size < 12) return std::nullopt;
    uint64_t end = 8 + uint64_t(size) + (size & 1);
    if (end > f.limit()) return std::nullopt;
    bool checked = walk(f, 12, 8 + uint64_t(size), 0);
    while (kind == 1) {  // AVI 2.0: further RIFF AVIX chunks
      uint8_t x[12];
      if (!f.get(end, x, 12) || std::memcmp(x, "RIFF", 4) != 0 || std::memcmp(x + 8, "AVIX", 4) != 0) break;
      uint32_t more = base::ReadLe32(x + 4);
      if (more < 4 || !f.holds(end + 8, more)) break;
      checked = walk(f, end + 12, end + 8 + more, 0);
      end += 8 + uint64_t(more) + (more & 1);
    }
    return Hit{end, kind, !checked};
  }

 private:
  // Whether the chunks from `pos` fill the list up to `end` exactly and the
  // last of them is small enough, or a list whose own chunks pass the same test.
  static bool walk(FileView& f, uint64_t pos, uint64_t end, int depth) {
    while (pos < end) {
      uint8_t c[12];
      if (!f.get(pos, c, 8) || !IsFourCC(c)) return false;
      uint64_t size = base::ReadLe32(c + 4), body = pos + 8;
      if (size > end - std::min(end, body)) return false;
      uint64_t next = body + size + (size & 1);
      if (next >= end) {  // the last chunk (writers may leave out its pad byte)
        if (size <= kUncheckedTail) return true;
        return std::memcmp(c, "LIST", 4) == 0 && depth < 4 && size >= 4 && walk(f, body + 4, body + size, depth + 1);
      }
      pos = next;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Format> MakeRiff() { return std::make_unique<Riff>(); }

}  // namespace delvescan
