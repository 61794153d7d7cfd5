#include <cstring>

#include "tools/delvescan/formats/Checksums.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// The signature header points at the archive's closing header, and both it
// and that header carry CRCs.
class SevenZip : public Family {
 public:
  SevenZip()
      : Family({"7z",
                {{"7z", "7-Zip Archive", "7z", 2}},
                {{"7z\xBC\xAF\x27\x1C", 0}},
                16 * GiB,
                true,
                "exact: the end of the header its start header points at"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[32];
    if (!f.get(0, h, 32) || h[6] != 0) return std::nullopt;
    uint32_t startCrc = h[8] | (h[9] << 8) | (h[10] << 16) | (uint32_t(h[11]) << 24);
    if (Crc32(h + 12, 20) != startCrc) return std::nullopt;
    auto le64 = [&](int at) {
      uint64_t v = 0;
      for (int i = 7; i >= 0; --i) v = (v << 8) | h[at + i];
      return v;
    };
    uint64_t offset = le64(12), size = le64(20);
    uint32_t crc = h[28] | (h[29] << 8) | (h[30] << 16) | (uint32_t(h[31]) << 24);
    if (size == 0 || size > 64 * MiB || 32 + offset + size > f.limit()) return std::nullopt;
    std::string next = f.bytes(32 + offset, size);
    if (next.size() != size || Crc32(next.data(), next.size()) != crc) return std::nullopt;
    if (next[0] != 0x01 && next[0] != 0x17) return std::nullopt;
    return Hit{32 + offset + size, 0};
  }
};

}  // namespace

std::unique_ptr<Format> MakeSevenZip() { return std::make_unique<SevenZip>(); }

}  // namespace delvescan
