#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "tools/delvescan/formats/Checksums.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

struct FrameHeader {
  uint64_t number;
  uint32_t blockSize;
  size_t length;     // header bytes including its CRC-8
  uint64_t largest;  // the most a frame of this shape can take: every sample stored verbatim
  int channelCode;   // 0-7: that many channels less one; 8-10: stereo with one side channel
  int bits;          // bits per sample; 0: the stream header's
};

// A frame header at p (at least 16 bytes), whose CRC-8 must hold.
std::optional<FrameHeader> ParseHeader(const uint8_t* p, size_t avail) {
  if (avail < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return std::nullopt;
  int bsCode = p[2] >> 4, srCode = p[2] & 0xF, channels = p[3] >> 4, bps = (p[3] >> 1) & 7;
  if (bsCode == 0 || srCode == 15 || channels > 10 || bps == 3 || (p[3] & 1)) return std::nullopt;
  size_t i = 4;
  uint64_t number = p[i];
  int extra = 0;
  if (number >= 0xFE) return std::nullopt;
  if (number >= 0x80) {
    int lead = 0;
    while (number & (0x80 >> lead)) ++lead;
    if (lead < 2 || lead > 7) return std::nullopt;
    number &= 0x7F >> lead;
    extra = lead - 1;
  }
  ++i;
  for (int k = 0; k < extra; ++k, ++i) {
    if (i >= avail || (p[i] & 0xC0) != 0x80) return std::nullopt;
    number = (number << 6) | (p[i] & 0x3F);
  }
  uint32_t bs;
  if (bsCode == 1)
    bs = 192;
  else if (bsCode <= 5)
    bs = 576u << (bsCode - 2);
  else if (bsCode == 6) {
    if (i + 1 > avail) return std::nullopt;
    bs = p[i] + 1u;
    i += 1;
  } else if (bsCode == 7) {
    if (i + 2 > avail) return std::nullopt;
    bs = base::ReadBe16(p + i) + 1u;
    i += 2;
  } else
    bs = 256u << (bsCode - 8);
  if (srCode == 12)
    i += 1;
  else if (srCode == 13 || srCode == 14)
    i += 2;
  if (i + 1 > avail || Crc8(p, i) != p[i]) return std::nullopt;
  // Channel codes 8 to 10 are stereo with one side channel a bit wider; a
  // sample size of 0 comes from the stream's header, up to 32 bits.
  static const int kBits[] = {32, 8, 12, 0, 16, 20, 24, 32};
  const uint64_t chans = channels < 8 ? channels + 1u : 2u, bits = kBits[bps] + 1;
  const uint64_t largest = i + 1 + chans * ((uint64_t(bs) * bits + 7) / 8 + 64) + 2;
  static const int kDeclared[] = {0, 8, 12, 0, 16, 20, 24, 32};
  return FrameHeader{number, bs, i + 1, largest, channels, kDeclared[bps]};
}

// Reads a span's bits, most significant first. Reading past the end sets
// `over` rather than failing at once, so callers check once at the end.
class BitReader {
 public:
  BitReader(const uint8_t* p, size_t n, size_t fromByte)
      : p_(p), size_(uint64_t(n) * 8), pos_(uint64_t(fromByte) * 8) {}
  uint32_t take(int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k, ++pos_) v = (v << 1) | (pos_ < size_ ? (p_[pos_ / 8] >> (7 - pos_ % 8)) & 1 : 0);
    return v;
  }
  void skip(uint64_t n) { pos_ = n > size_ ? size_ + 1 : pos_ + n; }
  // The number of zero bits before the next one bit, which it steps over.
  uint64_t unary() {
    const uint64_t from = pos_;
    while (pos_ < size_) {
      const uint8_t rest = static_cast<uint8_t>(p_[pos_ / 8] << (pos_ % 8));
      if (rest == 0) {
        pos_ += 8 - pos_ % 8;
        continue;
      }
      pos_ += static_cast<uint64_t>(std::countl_zero(rest)) + 1;
      return pos_ - from - 1;
    }
    pos_ = size_ + 1;
    return 0;
  }
  bool over() const { return pos_ > size_; }
  size_t bytesUsed() const { return static_cast<size_t>((pos_ + 7) / 8); }

 private:
  const uint8_t* p_;
  uint64_t size_, pos_;
};

// Steps over a residual of `blockSize` samples less the `order` warm-up ones.
bool SkipResidual(BitReader& r, uint32_t blockSize, int order) {
  const int method = static_cast<int>(r.take(2));
  if (method > 1) return false;
  const int paramBits = method ? 5 : 4;
  const uint32_t escape = method ? 31 : 15;
  const int partitionOrder = static_cast<int>(r.take(4));
  const uint32_t perPartition = blockSize >> partitionOrder;
  if ((perPartition << partitionOrder) != blockSize || perPartition < static_cast<uint32_t>(order)) return false;
  for (uint32_t part = 0; part < (1u << partitionOrder) && !r.over(); ++part) {
    const uint32_t n = perPartition - (part == 0 ? order : 0);
    const uint32_t param = r.take(paramBits);
    if (param == escape) {
      r.skip(uint64_t(n) * r.take(5));
      continue;
    }
    for (uint32_t k = 0; k < n && !r.over(); ++k) {
      r.unary();
      r.skip(param);
    }
  }
  return !r.over();
}

// The size of a frame found by walking its subframes (one a channel, each
// of a known shape) to the padding and CRC-16 after them; nullopt when they
// do not parse inside the span or the CRC does not hold there. A stream's
// last frame ends so: its end cannot be told by the next frame's header.
std::optional<size_t> WalkedFrameSize(const uint8_t* p, size_t n, const FrameHeader& h, int streamBits) {
  const int bits = h.bits ? h.bits : streamBits;
  const int channels = h.channelCode < 8 ? h.channelCode + 1 : 2;
  BitReader r(p, n, h.length);
  for (int ch = 0; ch < channels; ++ch) {
    // The side channel of a stereo pair carries one bit more.
    int width =
        bits + ((h.channelCode == 8 && ch == 1) || (h.channelCode == 9 && ch == 0) || (h.channelCode == 10 && ch == 1));
    if (r.take(1) != 0) return std::nullopt;
    const int type = static_cast<int>(r.take(6));
    if (r.take(1)) width -= static_cast<int>(r.unary()) + 1;  // wasted low bits
    if (width <= 0) return std::nullopt;
    if (type == 0) {
      r.skip(width);
    } else if (type == 1) {
      r.skip(uint64_t(width) * h.blockSize);
    } else if (type >= 8 && type <= 12) {
      const int order = type - 8;
      r.skip(uint64_t(order) * width);
      if (!SkipResidual(r, h.blockSize, order)) return std::nullopt;
    } else if (type >= 32) {
      const int order = (type & 31) + 1;
      r.skip(uint64_t(order) * width);
      const int precision = static_cast<int>(r.take(4)) + 1;
      if (precision == 16) return std::nullopt;
      r.skip(5 + uint64_t(order) * precision);
      if (!SkipResidual(r, h.blockSize, order)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (r.over()) return std::nullopt;
  }
  const size_t end = r.bytesUsed();
  if (end + 2 > n || Crc16(p, end) != base::ReadBe16(p + end)) return std::nullopt;
  return end + 2;
}

// Metadata blocks, then frame after frame: the next frame begins where the
// CRC-16 of the current one holds and a valid header with the next number
// follows. The last frame is the one that completes the sample count.
class Flac : public Family {
 public:
  Flac()
      : Family({"flac",
                {{"flac", "FLAC Audio", "flac", 4}},
                {{"fLaC", 0}},
                1 * GiB,
                true,
                "exact: the CRC-checked end of the frame that completes the sample count"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint64_t pos = 4, total = 0;
    uint32_t maxFrame = 0;
    int streamBits = 0;
    for (int block = 0;; ++block) {
      uint8_t h[4];
      if (!f.get(pos, h, 4)) return std::nullopt;
      int type = h[0] & 0x7F;
      uint32_t len = base::ReadBe24(h + 1);
      if (type == 127 || (block == 0 && (type != 0 || len != 34)) || (block > 0 && type == 0)) return std::nullopt;
      if (block == 0) {
        uint8_t s[34];
        if (!f.get(pos + 4, s, 34)) return std::nullopt;
        uint32_t minBlock = base::ReadBe16(s), maxBlock = base::ReadBe16(s + 2);
        maxFrame = base::ReadBe24(s + 7);
        uint32_t rate = (s[10] << 12) | (s[11] << 4) | (s[12] >> 4);
        streamBits = (((s[12] & 1) << 4) | (s[13] >> 4)) + 1;
        total = base::ReadBe(s + 13, 5) & 0xFFFFFFFFFull;  // 36 bits
        if (minBlock < 16 || maxBlock < minBlock || rate == 0 || rate > 655350) return std::nullopt;
      }
      pos += 4 + len;
      if (h[0] & 0x80) break;
      if (block > 1000) return std::nullopt;
    }
    uint64_t samples = 0;
    uint64_t expected = 0;
    const uint64_t frameBound = maxFrame ? maxFrame + 16 : 4 * MiB;
    for (;;) {
      std::string head = f.bytes(pos, 16);
      auto hdr = ParseHeader(reinterpret_cast<const uint8_t*>(head.data()), head.size());
      if (!hdr || (hdr->number != expected && hdr->number != samples)) break;
      samples += hdr->blockSize;
      const bool last = total != 0 && samples >= total;
      const uint64_t bound = std::min(frameBound, hdr->largest);
      if (last) {
        if (auto size = lastFrameSize(f, pos, *hdr, bound, streamBits)) return Hit{pos + *size, 0};
        // Subframes of a shape this check does not know, or damaged: the
        // first place the CRC holds is only a guess at the end.
        auto end = frameEnd(f, pos, *hdr, bound, true, 0, 0);
        return end ? std::optional<Hit>(Hit{*end, 0, true}) : std::nullopt;
      }
      auto end = frameEnd(f, pos, *hdr, bound, false, expected + 1, samples);
      if (!end) break;
      ++expected;
      pos = *end;
    }
    if (expected == 0) return std::nullopt;
    return total == 0 ? std::optional<Hit>(Hit{pos, 0, true}) : std::nullopt;
  }

 private:
  // The size of the stream's last frame, from a walk of its subframes: a
  // CRC-16 that holds by chance inside it must not end the stream early.
  static std::optional<size_t> lastFrameSize(FileView& f, uint64_t start, const FrameHeader& hdr, uint64_t bound,
                                             int streamBits) {
    static thread_local std::vector<uint8_t> buf;
    buf.resize(static_cast<size_t>(bound + 2));
    buf.resize(f.read(start, buf.data(), buf.size()));
    return WalkedFrameSize(buf.data(), buf.size(), hdr, streamBits);
  }

  // Where the frame at `start` ends: CRC-16 of everything before its last two
  // bytes equals those bytes, and (unless it is the last) the next frame's
  // header follows.
  static std::optional<uint64_t> frameEnd(FileView& f, uint64_t start, const FrameHeader& hdr, uint64_t bound,
                                          bool last, uint64_t nextNumber, uint64_t nextSample) {
    // Read in growing windows (most frames are a few kilobytes), each adding
    // only its new bytes to one reused buffer.
    static thread_local std::vector<uint8_t> buf;
    buf.clear();
    size_t from = hdr.length + 1;
    uint16_t crc = 0;
    bool primed = false;
    for (uint64_t window = 64 * 1024;; window *= 4) {
      window = std::min<uint64_t>(window, bound + 18);
      const size_t had = buf.size();
      buf.resize(static_cast<size_t>(window));
      buf.resize(had + f.read(start + had, buf.data() + had, buf.size() - had));
      const uint8_t* p = buf.data();
      if (!primed) {
        if (buf.size() < from) return std::nullopt;
        crc = Crc16(p, from);
        primed = true;
      }
      const bool whole = buf.size() < window;  // nothing more to read after this window
      // The places looked at in this window: the CRC's first byte at `from`
      // up to `to` (room for a next header behind it, unless this is all).
      const size_t to = whole ? (buf.size() >= 2 ? buf.size() - 1 : 0) : (buf.size() >= 20 ? buf.size() - 19 : 0);
      size_t i = from;
      if (last) {
        for (; i < to; ++i) {
          uint16_t stored = base::ReadBe16(p + i);
          // Two neighbouring matches are one ambiguity: a CRC followed by a
          // zero byte also matches one byte later, and a CRC whose low byte is
          // zero also matches one byte early. Zeros after a file are usually
          // slack, so the later match wins only when no second zero follows.
          const uint16_t onMore = Crc16Step(crc, p[i]);
          bool laterToo = i + 4 <= buf.size() && p[i + 2] == 0 && p[i + 3] != 0 && onMore == base::ReadBe16(p + i + 1);
          if (crc == stored && !laterToo) return start + i + 2;
          crc = onMore;
        }
      } else {
        // Another frame's end is followed by a header, whose first byte is
        // 0xFF (so no zero byte makes it ambiguous), or by the device's end:
        // only there the CRC is taken, eight bytes a step up to it.
        const size_t ends = std::min(to + 2, buf.size());  // a header's first byte lies below this
        for (size_t end = i + 2; i < to;) {
          const void* sync = end < ends ? std::memchr(p + end, 0xFF, ends - end) : nullptr;
          end = sync ? static_cast<size_t>(static_cast<const uint8_t*>(sync) - p) : buf.size();
          if (!sync && !whole) break;
          crc = Crc16(p + i, end - 2 - i, crc);
          i = end - 2;
          if (crc == base::ReadBe16(p + i)) {
            if (!sync) return start + end;  // the stream ends with the device
            auto next = ParseHeader(p + end, buf.size() - end);
            if (next && (next->number == nextNumber || next->number == nextSample)) return start + end;
          }
          if (!sync) break;
          ++end;
        }
        crc = Crc16(p + i, to > i ? to - i : 0, crc);
        i = std::max(i, to);
      }
      from = i;
      if (whole || window >= bound + 18) return std::nullopt;
    }
  }
};

}  // namespace

std::unique_ptr<Format> MakeFlac() { return std::make_unique<Flac>(); }

}  // namespace delvescan
