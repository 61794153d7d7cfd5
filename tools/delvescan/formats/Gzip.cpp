#include "tools/delvescan/formats/DeflateStream.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// The deflate stream's end is found by walking its codes (inflating for real
// only where the walk cannot tell); the trailer's size field must match what
// the stream inflates to.
class Gzip : public Family {
 public:
  Gzip()
      : Family({"gzip",
                {{"gz", "GZIP Archive", "gz", 2}},
                {{"\x1F\x8B\x08", 0}},
                4 * GiB,
                true,
                "exact: the end of the deflate stream and its trailer"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[10];
    if (!f.get(0, h, 10)) return std::nullopt;
    uint8_t flags = h[3];
    if ((flags & 0xE0) || (h[8] != 0 && h[8] != 2 && h[8] != 4) || (h[9] > 13 && h[9] != 255)) return std::nullopt;
    uint64_t pos = 10;
    if (flags & 4) {
      auto xlen = f.le16(pos);
      if (!xlen) return std::nullopt;
      pos += 2 + *xlen;
    }
    for (int bit : {8, 16}) {
      if (!(flags & bit)) continue;
      auto z = f.find(std::string_view("\0", 1), pos, pos + 4096);
      if (!z) return std::nullopt;
      pos = *z + 1;
    }
    if (flags & 2) pos += 2;

    auto end = DeflateStreamEnd(f, pos);
    if (!end) return std::nullopt;
    const uint64_t consumed = pos + end->consumed;
    auto isize = f.le32(consumed + 4);
    if (!isize || *isize != static_cast<uint32_t>(end->produced)) return std::nullopt;
    return Hit{consumed + 8, 0};
  }
};

}  // namespace

std::unique_ptr<Format> MakeGzip() { return std::make_unique<Gzip>(); }

}  // namespace delvescan
