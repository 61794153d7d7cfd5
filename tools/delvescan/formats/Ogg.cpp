#include <algorithm>
#include <cstring>
#include <vector>
#include <set>

#include "base/ByteOrder.h"
#include "base/Text.h"
#include "tools/delvescan/formats/Checksums.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// Page by page while whole pages (their CRCs hold) follow; the file ends with
// the page that closes its last open logical stream.
class Ogg : public Family {
 public:
  Ogg()
      : Family({"ogg",
                {{"ogg", "Ogg Vorbis Audio", "ogg", 4},
                 {"opus", "Opus Audio", "opus", 4},
                 {"oga", "Ogg FLAC Audio", "oga", 4},
                 {"ogv", "Ogg Theora Video", "ogv", 4}},
                {{std::string("OggS\0", 5), 0}},
                1 * GiB,
                true,
                "exact: the end-of-stream page of its last stream; estimated (its last whole page) without one"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint64_t pos = 0;
    std::set<uint32_t> open;
    bool closed = false;
    std::string firstPacket;
    for (int page = 0;; ++page) {
      uint8_t h[27];
      if (!f.get(pos, h, 27) || std::memcmp(h, "OggS\0", 5) != 0 || h[5] > 7) break;
      uint8_t lacing[255];
      if (!f.get(pos + 27, lacing, h[26])) break;
      uint64_t body = 0;
      for (size_t k = 0; k < h[26]; ++k) body += lacing[k];
      uint64_t len = 27 + h[26] + body;
      if (pos + len > f.limit()) break;
      uint32_t serial = base::ReadLe32(h + 14);
      if (page == 0 && !(h[5] & 0x02)) return std::nullopt;
      // Every page's CRC must hold: a page cut off by other data ends the file.
      // It is taken where the page lies in the cache, its own CRC field
      // counted as zeros; a page across two blocks goes through one buffer
      // for every page, large enough for the largest.
      static thread_local std::vector<uint8_t> whole(27 + 255 + 255 * 255);
      const uint8_t* p = f.inPlace(pos, static_cast<size_t>(len));
      if (p == nullptr) {
        if (!f.get(pos, whole.data(), static_cast<size_t>(len))) break;
        p = whole.data();
      }
      static constexpr uint8_t kZeros[4] = {};
      uint32_t crc = OggCrc(p, 22);
      crc = OggCrc(kZeros, 4, crc);
      crc = OggCrc(p + 26, static_cast<size_t>(len) - 26, crc);
      if (crc != base::ReadLe32(h + 22)) {
        if (page == 0) return std::nullopt;
        break;
      }
      if (page == 0) {
        const size_t at = 27 + h[26];
        firstPacket.assign(reinterpret_cast<const char*>(p) + at, std::min<size_t>(8, len - at));
      }
      if (h[5] & 0x02)
        open.insert(serial);
      else if (!open.count(serial))
        break;  // a page of another file
      pos += len;
      if (h[5] & 0x04) {
        open.erase(serial);
        if (open.empty()) {
          closed = true;
          break;
        }
      }
    }
    if (pos == 0) return std::nullopt;
    size_t kind = 0;
    if (base::StartsWith(firstPacket, "OpusHead"))
      kind = 1;
    else if (firstPacket.compare(0, 5,
                                 "\x7F"
                                 "FLAC") == 0)
      kind = 2;
    else if (base::StartsWith(firstPacket, "\x80theora"))
      kind = 3;
    // Without its end-of-stream page the recording was cut off: keep what there is.
    return Hit{pos, kind, !closed};
  }
};

}  // namespace

std::unique_ptr<Format> MakeOgg() { return std::make_unique<Ogg>(); }

}  // namespace delvescan
