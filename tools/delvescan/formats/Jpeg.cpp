#include <cstring>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// Walks the marker segments to the first scan, then the entropy-coded data to
// the next marker, and so on until EOI. Thumbnails inside APP1 are stepped
// over with their segment.
class Jpeg : public Family {
 public:
  Jpeg()
      : Family({"jpeg",
                {{"jpeg", "JPEG Image", "jpg", 1}},
                {{"\xFF\xD8\xFF", 0}},
                64 * MiB,
                true,
                "exact: the EOI marker after the last scan"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint64_t pos = 2;
    bool sof = false, sos = false;
    for (int seg = 0; seg < 100000; ++seg) {
      auto m = f.be16(pos);
      if (!m || (*m >> 8) != 0xFF) return std::nullopt;
      uint8_t code = *m & 0xFF;
      if (code == 0xFF) {  // fill byte before a marker
        ++pos;
        continue;
      }
      if (code == 0xD9) {
        if (!sos) return std::nullopt;
        return Hit{pos + 2, 0};
      }
      if (code < 0xC0 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7)) return std::nullopt;
      if (seg == 0 && !((code >= 0xE0 && code <= 0xEF) || code == 0xDB || code == 0xC4 || code == 0xFE ||
                        code == 0xDD || code == 0xC0 || code == 0xC2))
        return std::nullopt;
      auto len = f.be16(pos + 2);
      if (!len || *len < 2) return std::nullopt;
      bool isSof = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
      if (isSof) {
        uint8_t h[6];
        if (!f.get(pos + 4, h, 6)) return std::nullopt;
        int comps = h[5];
        if ((h[0] != 8 && h[0] != 12 && h[0] != 16) || (h[3] == 0 && h[4] == 0) || comps < 1 || comps > 4 ||
            *len != 8 + 3 * comps)
          return std::nullopt;
        sof = true;
      }
      pos += 2 + *len;
      if (code == 0xDA) {
        if (!sof) return std::nullopt;
        sos = true;
        auto next = nextMarker(f, pos);
        if (!next) return std::nullopt;
        pos = *next;
      }
    }
    return std::nullopt;
  }

 private:
  // First marker after entropy-coded data: FF followed by neither 00 (a
  // stuffed FF) nor a restart marker nor another FF. A stretch without any FF
  // (the zeros after a picture cut short) is crossed by the search that the
  // candidates around this one share, so none of them reads it again.
  static std::optional<uint64_t> nextMarker(FileView& f, uint64_t pos) {
    uint8_t buf[65536];
    bool lastFF = false;
    for (;;) {
      size_t n = f.read(pos, buf, sizeof buf);
      if (n == 0) return std::nullopt;
      if (n == sizeof buf && !lastFF && !std::memchr(buf, 0xFF, n)) {
        auto ff = f.find("\xFF", pos + n);
        if (!ff) return std::nullopt;
        pos = *ff;
        continue;
      }
      // From one FF to the next: only the byte after each tells a marker.
      for (size_t i = 0; i < n;) {
        if (!lastFF) {
          const void* ff = std::memchr(buf + i, 0xFF, n - i);
          if (!ff) break;
          i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - buf) + 1;
          lastFF = true;
          continue;
        }
        const uint8_t b = buf[i];
        if (b != 0x00 && b != 0xFF && !(b >= 0xD0 && b <= 0xD7)) return pos + i - 1;
        lastFF = b == 0xFF;
        ++i;
      }
      pos += n;
    }
  }
};

}  // namespace

std::unique_ptr<Format> MakeJpeg() { return std::make_unique<Jpeg>(); }

}  // namespace delvescan
