#include "tools/delvescan/formats/DeflateStream.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

#include "tools/delvescan/formats/Format.h"

namespace delvescan {
namespace {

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

// The deflate stream's input in the pieces both ways below read it: the rest
// of each cache block where it lies (the walk asks for the next piece only
// when it needs it, so a small stream never reads further), a copy only at
// the end of the view; a piece that completes a long run of one byte ends it.
class Pieces {
 public:
  Pieces(FileView& f, uint64_t from) : f_(f), next_(from) {}
  size_t next(const uint8_t*& piece) {
    if (next_ >= f_.limit()) return 0;
    const uint64_t toBlockEnd = ByteSource::kBlockBytes - (f_.start() + next_) % ByteSource::kBlockBytes;
    size_t n = static_cast<size_t>(std::min<uint64_t>(toBlockEnd, f_.limit() - next_));
    piece = f_.inPlace(next_, n);
    if (piece == nullptr) {
      static thread_local std::vector<uint8_t> buffer(ByteSource::kBlockBytes);
      n = f_.read(next_, buffer.data(), std::min(n, buffer.size()));
      piece = buffer.data();
    }
    ExtendRun(piece, n, runValue_, run_);
    if (n == 0 || run_ >= kLongestRun) return 0;
    next_ += n;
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

}  // namespace

std::optional<DeflateEnd> DeflateStreamEnd(FileView& f, uint64_t from) {
  auto end = Walk(f, from);
  if (!end) end = Inflate(f, from);
  return end;
}

}  // namespace delvescan
