#include <cstring>
#include <zlib.h>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// The deflate stream is inflated (into a scratch buffer) to find where it
// ends; the trailer's size field must match what came out.
//
// A stream cut off inside a block and followed by one byte over and over
// (zeros of an emptied disk, 0xFF of erased flash) can decode for ever: such
// a run repeats one code without a block header, which no deflate writer
// produces at this length, so the inflating stops there.
constexpr uint64_t kLongestRun = 1 * MiB;

// Bytes at the end of a piece equal to its last one, added to the run that
// came before when the whole piece continues it.
void ExtendRun(const uint8_t* p, size_t n, uint8_t& value, uint64_t& run) {
  if (n == 0) return;
  size_t same = 1;
  while (same < n && p[n - 1 - same] == p[n - 1]) ++same;
  run = (same == n && p[0] == value) ? run + n : same;
  value = p[n - 1];
}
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

    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
    static thread_local std::vector<uint8_t> in(256 * 1024), out(256 * 1024);
    uint64_t consumed = pos, run = 0;
    uint8_t runValue = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
      size_t n = f.read(consumed, in.data(), in.size());
      if (n == 0) break;
      ExtendRun(in.data(), n, runValue, run);
      if (run >= kLongestRun) break;
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(n);
      do {
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&zs, Z_NO_FLUSH);
      } while (rc == Z_OK && zs.avail_in > 0);
      consumed += n - zs.avail_in;
      if (rc == Z_BUF_ERROR && zs.avail_in == 0) rc = Z_OK;
    }
    uint64_t produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    auto isize = f.le32(consumed + 4);
    if (!isize || *isize != static_cast<uint32_t>(produced)) return std::nullopt;
    return Hit{consumed + 8, 0};
  }
};

}  // namespace

std::unique_ptr<Format> MakeGzip() { return std::make_unique<Gzip>(); }

}  // namespace delvescan
