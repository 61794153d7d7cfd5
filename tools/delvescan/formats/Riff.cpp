#include <cstring>

#include "tools/delvescan/formats/Family.h"
#include "base/ByteOrder.h"

namespace delvescan {
namespace {

bool IsFourCC(const uint8_t* t) {
  for (int i = 0; i < 4; ++i)
    if (t[i] < 0x20 || t[i] > 0x7E) return false;
  return true;
}

// WAV, AVI and WebP share the RIFF container: its header holds the length.
// An AVI larger than one RIFF continues in AVIX chunks that follow it.
class Riff : public Family {
 public:
  Riff()
      : Family({"riff",
                {{"wav", "WAV Audio", "wav", 4}, {"avi", "AVI Video", "avi", 4}, {"webp", "WebP Image", "webp", 1}},
                {{"RIFF", 0}},
                4 * GiB,
                true,
                "exact: the RIFF chunk size (and AVIX extensions)"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[16];
    if (!f.get(0, h, 16)) return std::nullopt;
    uint32_t size = base::ReadLe32(h + 4);
    size_t kind;
    if (std::memcmp(h + 8, "WAVE", 4) == 0) {
      kind = 0;
      if (std::memcmp(h + 12, "fmt ", 4) != 0 && std::memcmp(h + 12, "JUNK", 4) != 0 &&
          std::memcmp(h + 12, "bext", 4) != 0 && std::memcmp(h + 12, "LIST", 4) != 0)
        return std::nullopt;
    } else if (std::memcmp(h + 8, "AVI ", 4) == 0) {
      kind = 1;
      if (std::memcmp(h + 12, "LIST", 4) != 0) return std::nullopt;
    } else if (std::memcmp(h + 8, "WEBP", 4) == 0) {
      kind = 2;
      if (std::memcmp(h + 12, "VP8", 3) != 0) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (!IsFourCC(h + 12) || size < 12) return std::nullopt;
    uint64_t end = 8 + uint64_t(size) + (size & 1);
    if (end > f.limit()) return std::nullopt;
    while (kind == 1) {  // AVI 2.0: further RIFF AVIX chunks
      uint8_t x[12];
      if (!f.get(end, x, 12) || std::memcmp(x, "RIFF", 4) != 0 || std::memcmp(x + 8, "AVIX", 4) != 0) break;
      uint32_t more = base::ReadLe32(x + 4);
      if (end + 8 + more > f.limit()) break;
      end += 8 + uint64_t(more) + (more & 1);
    }
    return Hit{end, kind};
  }
};

}  // namespace

std::unique_ptr<Format> MakeRiff() { return std::make_unique<Riff>(); }

}  // namespace delvescan
