#include <cstring>
#include <vector>
#include <zlib.h>

#include "tools/delvescan/formats/DeflateWalk.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// The deflate stream's end is found by walking its codes (inflating for real
// only where the walk cannot tell); the trailer's size field must match what
// the stream inflates to.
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

// The deflate stream's input in the pieces both ways below read it: a piece
// that completes a long run of one byte ends it.
class Pieces {
 public:
  Pieces(FileView& f, uint64_t from) : f_(f), next_(from) {}
  size_t next(const uint8_t*& piece) {
    static thread_local std::vector<uint8_t> buffer(256 * 1024);
    const size_t n = f_.read(next_, buffer.data(), buffer.size());
    ExtendRun(buffer.data(), n, runValue_, run_);
    if (n == 0 || run_ >= kLongestRun) return 0;
    next_ += n;
    piece = buffer.data();
    return n;
  }

 private:
  FileView& f_;
  uint64_t next_;
  uint64_t run_ = 0;
  uint8_t runValue_ = 0;
};

// The stream's end from its codes alone; no answer when the walk cannot tell.
std::optional<DeflateEnd> Walk(FileView& f, uint64_t from) {
  Pieces pieces(f, from);
  return WalkDeflate([&](const uint8_t*& piece) { return pieces.next(piece); });
}

// The stream's end by inflating it: the answer wherever the walk gives none.
std::optional<DeflateEnd> Inflate(FileView& f, uint64_t from) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
  static thread_local std::vector<uint8_t> out(256 * 1024);
  Pieces pieces(f, from);
  uint64_t consumed = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    const uint8_t* piece = nullptr;
    const size_t n = pieces.next(piece);
    if (n == 0) break;
    zs.next_in = const_cast<uint8_t*>(piece);
    zs.avail_in = static_cast<uInt>(n);
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&zs, Z_NO_FLUSH);
    } while (rc == Z_OK && zs.avail_in > 0);
    consumed += n - zs.avail_in;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) rc = Z_OK;
  }
  const uint64_t produced = zs.total_out;
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  return DeflateEnd{consumed, produced};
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

    auto end = Walk(f, pos);
    if (!end) end = Inflate(f, pos);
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
