/*
 * Recognises a BMP by its two-byte signature and then by cross-checking header fields, since so
 * short a signature turns up often by chance. The checks run from the file header to the picture's
 * shape and finally its byte count, and the first that fails rejects the candidate.
 */
#include <cstdlib>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// The file header holds the length; the info header must describe a picture
// that fits in it. Nothing marks the end, so the length is an estimate.
class Bmp : public Family {
 public:
  Bmp()
      : Family({"bmp",
                {{"bmp", "BMP Image", "bmp", 1}},
                {{"BM", 0}},
                256 * MiB,
                false,
                "estimated: the file size in the header"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    auto size = f.le32(2), reserved = f.le32(6), offset = f.le32(10), hsize = f.le32(14);
    if (!size || !reserved || !offset || !hsize || *reserved != 0) return std::nullopt;
    uint32_t h = *hsize;
    if (h != 12 && h != 40 && h != 52 && h != 56 && h != 64 && h != 108 && h != 124) return std::nullopt;
    // Pixels must start after the 14-byte file header and the info header: with h = 40, at offset
    // 54 or later.
    if (*offset < 14 + h || *offset >= *size || *size > f.limit()) return std::nullopt;
    int64_t width, height;
    uint16_t planes, bpp;
    uint32_t compression = 0;
    if (h == 12) {
      width = *f.le16(18);
      height = *f.le16(20);
      planes = *f.le16(22);
      bpp = *f.le16(24);
    } else {
      width = static_cast<int32_t>(*f.le32(18));
      height = static_cast<int32_t>(*f.le32(22));
      planes = *f.le16(26);
      bpp = *f.le16(28);
      compression = *f.le32(30);
    }
    // A negative height is valid and means rows stored top down, so only its magnitude is bounded.
    if (planes != 1 || width <= 0 || width > 100000 || height == 0 || std::llabs(height) > 100000) return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
    if (compression > 6) return std::nullopt;
    if (compression == 0) {
      // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, giving a stride of 32.
      // Ten rows at offset 54 then need a size of at least 374.
      uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
      if (uint64_t(*offset) + stride * uint64_t(std::llabs(height)) > *size) return std::nullopt;
    }
    return Hit{*size, 0, true};
  }
};

}  // namespace

std::unique_ptr<Format> MakeBmp() { return std::make_unique<Bmp>(); }

}  // namespace delvescan
