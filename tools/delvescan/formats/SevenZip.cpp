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
