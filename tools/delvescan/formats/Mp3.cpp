/*
 * Measures an MPEG audio stream by hopping from frame to frame, since no header states a total
 * length. recognise steps over a leading tag, then has ParseFrame turn each four-byte header into
 * the distance to the next one. The walk stops at the first header that fails or disagrees, and
 * the number of frames passed decides whether there is a hit.
 */
#include <cstring>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

struct Frame {
  int version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer;    // 3 layer I, 2 layer II, 1 layer III
  int rate;
  // Whole frame in bytes, header included: added to a frame's position it gives the next header.
  uint32_t length;
};

std::optional<Frame> ParseFrame(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
  // The lookups below depend on these rejections: layer 0 would index row -1, bitrate index 15 and
  // rate index 3 lie past the tables, and version 1 has a rate of 0, which would be divided by.
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;
  if ((h[3] & 3) == 2) return std::nullopt;  // reserved emphasis
  static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  static const int kV1[3][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                 {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                 {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}};
  static const int kV2[3][15] = {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                 {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                 {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}};
  int kbps = version == 3 ? kV1[layer - 1][bitrateIndex] : kV2[layer - 1][bitrateIndex];
  int rate = kRates[version][rateIndex];
  uint32_t len;
  if (layer == 3)
    len = (12 * kbps * 1000 / rate + padding) * 4;
  else if (layer == 1 && version != 3)
    len = 72 * kbps * 1000 / rate + padding;
  else
    len = 144 * kbps * 1000 / rate + padding;
  return Frame{version, layer, rate, len};
}

// Frames, each of which gives its own length, with an ID3v2 tag in front and
// an ID3v1 tag behind when they are there. Without a tag, a run of frames
// must agree on version, layer and sample rate to count.
class Mp3 : public Family {
 public:
  Mp3()
      : Family({"mp3",
                {{"mp3", "MP3 Audio", "mp3", 4}},
                {{"ID3", 0},
                 {"\xFF\xFB", 0},
                 {"\xFF\xFA", 0},
                 {"\xFF\xF3", 0},
                 {"\xFF\xF2", 0},
                 {"\xFF\xE3", 0},
                 {"\xFF\xE2", 0}},
                256 * MiB,
                true,
                "exact: the last whole frame and an ID3v1 tag after it; untagged audio needs 8 frames in a row"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint64_t pos = 0;
    int needed = 8;
    uint8_t t[10];
    if (!f.get(0, t, 10)) return std::nullopt;
    if (std::memcmp(t, "ID3", 3) == 0) {
      if (t[3] < 2 || t[3] > 4 || t[4] == 0xFF || (t[5] & 0x0F) != 0) return std::nullopt;
      if ((t[6] | t[7] | t[8] | t[9]) & 0x80) return std::nullopt;
      // Seven bits per byte: 00 00 02 01 means 2 * 128 + 1 = 257. The ten header bytes are not
      // counted in it, nor is the ten-byte footer that flag 0x10 announces.
      uint64_t size = (uint64_t(t[6]) << 21) | (t[7] << 14) | (t[8] << 7) | t[9];
      pos = 10 + size + ((t[5] & 0x10) ? 10 : 0);
      needed = 2;
      // Some writers pad past the declared tag size.
      for (int i = 0; i < 64 * 1024; ++i) {
        auto b = f.u8(pos);
        if (!b || *b != 0) break;
        ++pos;
      }
    }
    std::optional<Frame> first;
    int frames = 0;
    for (;;) {
      uint8_t h[4];
      if (!f.get(pos, h, 4)) break;
      auto fr = ParseFrame(h);
      // Tagged streams must agree with their first frame too; the bitrate may vary.
      if (!fr || (first && (fr->version != first->version || fr->layer != first->layer || fr->rate != first->rate)))
        break;
      if (pos + fr->length > f.limit()) break;
      if (!first) first = fr;
      pos += fr->length;
      ++frames;
    }
    if (frames < needed) return std::nullopt;
    uint8_t tag[3];
    if (f.get(pos, tag, 3) && std::memcmp(tag, "TAG", 3) == 0 && pos + 128 <= f.limit()) pos += 128;
    return Hit{pos, 0};
  }
};

}  // namespace

std::unique_ptr<Format> MakeMp3() { return std::make_unique<Mp3>(); }

}  // namespace delvescan
