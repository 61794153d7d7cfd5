#include <algorithm>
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
  return FrameHeader{number, bs, i + 1, largest};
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
      bool last = total != 0 && samples >= total;
      auto end = frameEnd(f, pos, *hdr, std::min(frameBound, hdr->largest), last, expected + 1, samples);
      if (!end) break;
      ++expected;
      pos = *end;
      if (last) return Hit{pos, 0};
    }
    if (expected == 0) return std::nullopt;
    return total == 0 ? std::optional<Hit>(Hit{pos, 0, true}) : std::nullopt;
  }

 private:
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
      size_t i = from;
      const bool whole = buf.size() < window;  // nothing more to read after this window
      for (; whole ? i + 2 <= buf.size() : i + 4 + 16 <= buf.size(); ++i) {
        uint16_t stored = base::ReadBe16(p + i);
        // Two neighbouring matches are one ambiguity: a CRC followed by a
        // zero byte also matches one byte later, and a CRC whose low byte is
        // zero also matches one byte early. Zeros after a file are usually
        // slack, so the later match wins only when no second zero follows.
        uint16_t onMore = Crc16(p + i, 1, crc);
        bool laterToo = i + 4 <= buf.size() && p[i + 2] == 0 && p[i + 3] != 0 && onMore == base::ReadBe16(p + i + 1);
        if (crc == stored && !laterToo) {
          size_t end = i + 2;
          if (last) return start + end;
          auto next = ParseHeader(p + end, buf.size() - end);
          if (next && (next->number == nextNumber || next->number == nextSample)) return start + end;
          if (end == buf.size()) return start + end;  // the stream ends with the device
        }
        crc = onMore;
      }
      from = i;
      if (whole || window >= bound + 18) return std::nullopt;
    }
  }
};

}  // namespace

std::unique_ptr<Format> MakeFlac() { return std::make_unique<Flac>(); }

}  // namespace delvescan
