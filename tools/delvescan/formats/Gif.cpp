/*
 * Finds where a GIF ends by walking its blocks from the screen descriptor to the trailer, stepping
 * over the pixel data without decoding it. One position runs through the walk: recognise moves it
 * past a block's fixed part, then skipSubBlocks moves it past the data behind that.
 */
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// Blocks and sub-blocks up to the trailer byte 0x3B.
class Gif : public Family {
 public:
  Gif()
      : Family({"gif",
                {{"gif", "GIF Image", "gif", 1}},
                {{"GIF87a", 0}, {"GIF89a", 0}},
                64 * MiB,
                true,
                "exact: the trailer after the last block"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t lsd[7];
    if (!f.get(6, lsd, 7)) return std::nullopt;
    if ((lsd[0] | lsd[1]) == 0 || (lsd[2] | lsd[3]) == 0) return std::nullopt;
    uint64_t pos = 13;
    // The low three bits give the table's size: 7 means 256 colours of three bytes, so 3 << 8 =
    // 768 bytes are skipped.
    if (lsd[4] & 0x80) pos += 3u << ((lsd[4] & 7) + 1);
    bool image = false;
    for (int i = 0; i < 1000000; ++i) {
      auto b = f.u8(pos);
      if (!b) return std::nullopt;
      // A trailer reached before any image descriptor rejects the candidate.
      if (*b == 0x3B) return image ? std::optional<Hit>(Hit{pos + 1, 0}) : std::nullopt;
      if (*b == 0x21) {
        if (!f.u8(pos + 1)) return std::nullopt;
        pos += 2;
      } else if (*b == 0x2C) {
        uint8_t d[9];
        if (!f.get(pos + 1, d, 9)) return std::nullopt;
        if ((d[4] | d[5]) == 0 || (d[6] | d[7]) == 0) return std::nullopt;
        pos += 10;
        if (d[8] & 0x80) pos += 3u << ((d[8] & 7) + 1);
        auto code = f.u8(pos);
        if (!code || *code < 1 || *code > 12) return std::nullopt;
        ++pos;
        image = true;
      } else {
        return std::nullopt;
      }
      if (!skipSubBlocks(f, pos)) return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  static bool skipSubBlocks(FileView& f, uint64_t& pos) {
    for (;;) {
      auto n = f.u8(pos);
      if (!n) return false;
      // The zero length byte is stepped over too, so the caller resumes on the next block's first
      // byte.
      pos += 1 + *n;
      if (*n == 0) return true;
    }
  }
};

}  // namespace

std::unique_ptr<Format> MakeGif() { return std::make_unique<Gif>(); }

}  // namespace delvescan
