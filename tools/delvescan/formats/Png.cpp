/*
 * Finds the end of a PNG image by adding up chunk lengths until IEND, after checking that the
 * first chunk is an intact 13-byte IHDR.
 */
#include <cstring>

#include "base/ByteOrder.h"
#include "tools/delvescan/formats/Checksums.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

bool IsChunkType(const uint8_t* t) {
  for (int i = 0; i < 4; ++i)
    if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z'))) return false;
  return true;
}

// Chunk by chunk to IEND; the IHDR's CRC must hold.
class Png : public Family {
 public:
  Png()
      : Family({"png",
                {{"png", "PNG Image", "png", 1}},
                {{std::string("\x89PNG\r\n\x1A\n", 8), 0}},
                256 * MiB,
                true,
                "exact: the IEND chunk"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t ihdr[25];
    if (!f.get(8, ihdr, sizeof ihdr)) return std::nullopt;
    if (std::memcmp(ihdr, "\0\0\0\x0DIHDR", 8) != 0) return std::nullopt;
    uint32_t crc = base::ReadBe32(ihdr + 21);
    // The CRC covers type and data, 4 + 13 bytes, but not the length before them; the stored value
    // follows at offset 21.
    if (Crc32(ihdr + 4, 17) != crc) return std::nullopt;
    uint64_t pos = 8 + 25;
    for (int i = 0; i < 1000000; ++i) {
      uint8_t h[8];
      if (!f.get(pos, h, 8)) return std::nullopt;
      uint32_t len = base::ReadBe32(h);
      if (len > 0x7FFFFFFFu || !IsChunkType(h + 4)) return std::nullopt;
      // Length, type and CRC add 12 bytes to the data, so even an empty chunk moves pos on. IEND
      // is included before the limit is tested.
      pos += 12 + uint64_t(len);
      if (std::memcmp(h + 4, "IEND", 4) == 0) return pos <= f.limit() ? std::optional<Hit>(Hit{pos, 0}) : std::nullopt;
    }
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<Format> MakePng() { return std::make_unique<Png>(); }

}  // namespace delvescan
