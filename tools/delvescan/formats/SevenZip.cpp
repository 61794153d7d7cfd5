#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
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
    uint32_t startCrc = base::ReadLe32(h + 8);
    if (Crc32(h + 12, 20) != startCrc) return std::nullopt;
    uint64_t offset = base::ReadLe64(h + 12), size = base::ReadLe64(h + 20);
    uint32_t crc = base::ReadLe32(h + 28);
    if (size == 0 || size > 64 * MiB || !f.holds(32, offset) || !f.holds(32 + offset, size)) return std::nullopt;
    // The next header's checksum, taken in pieces: the header can be large.
    const uint64_t at = 32 + offset;
    auto kind = f.u8(at);
    if (!kind || (*kind != 0x01 && *kind != 0x17)) return std::nullopt;
    uint8_t piece[16384];
    uint32_t sum = 0;
    for (uint64_t done = 0; done < size;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof piece, size - done));
      if (!f.get(at + done, piece, n)) return std::nullopt;
      sum = Crc32(piece, n, sum);
      done += n;
    }
    if (sum != crc) return std::nullopt;
    return Hit{at + size, 0};
  }
};

}  // namespace

std::unique_ptr<Format> MakeSevenZip() { return std::make_unique<SevenZip>(); }

}  // namespace delvescan
