#include <cstring>

#include "base/ByteOrder.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// Header, three length-prefixed sections, then the merged image, whose size
// follows from the header (raw) or from its table of row lengths (RLE). The
// image data has no end mark, so the length is an estimate.
class Psd : public Family {
 public:
  Psd()
      : Family({"psd",
                {{"psd", "Photoshop Document", "psd", 1}},
                {{"8BPS", 0}},
                4 * GiB,
                false,
                "estimated: header, sections and the merged image's stated size"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[26];
    if (!f.get(0, h, 26)) return std::nullopt;
    int version = base::ReadBe16(h + 4);
    if ((version != 1 && version != 2) || std::memcmp(h + 6, "\0\0\0\0\0\0", 6) != 0) return std::nullopt;
    uint64_t channels = base::ReadBe16(h + 12);
    uint64_t height = base::ReadBe32(h + 14);
    uint64_t width = base::ReadBe32(h + 18);
    uint64_t depth = base::ReadBe16(h + 22);
    uint64_t mode = base::ReadBe16(h + 24);
    uint64_t maxSide = version == 1 ? 30000 : 300000;
    if (channels < 1 || channels > 56 || height < 1 || height > maxSide || width < 1 || width > maxSide)
      return std::nullopt;
    if ((depth != 1 && depth != 8 && depth != 16 && depth != 32) || mode > 9 || mode == 5 || mode == 6)
      return std::nullopt;
    uint64_t pos = 26;
    for (int section = 0; section < 3; ++section) {
      uint64_t len;
      if (section == 2 && version == 2) {
        auto v = f.be64(pos);
        if (!v) return std::nullopt;
        len = *v;
        pos += 8;
      } else {
        auto v = f.be32(pos);
        if (!v) return std::nullopt;
        len = *v;
        pos += 4;
      }
      if (!f.holds(pos, len)) return std::nullopt;
      pos += len;
    }
    auto compression = f.be16(pos);
    if (!compression) return std::nullopt;
    pos += 2;
    uint64_t rows = channels * height;
    if (*compression == 0) {
      pos += rows * ((width * depth + 7) / 8);  // at most 56 * 300000 rows of 300000 * 4 bytes: no overflow
    } else if (*compression == 1) {
      // The table of row lengths, read in pieces: it can be large.
      const size_t entry = version == 1 ? 2 : 4;
      uint64_t data = 0;
      uint8_t piece[4096];
      for (uint64_t r = 0; r < rows;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(rows - r, sizeof piece / entry));
        if (!f.get(pos, piece, n * entry)) return std::nullopt;
        for (size_t k = 0; k < n; ++k) data += base::ReadBe(piece + k * entry, static_cast<int>(entry));
        pos += n * entry;
        r += n;
      }
      pos += data;
    } else {
      return std::nullopt;  // zip-compressed image data has no length of its own
    }
    if (pos > f.limit()) return std::nullopt;
    return Hit{pos, 0, true};
  }
};

}  // namespace

std::unique_ptr<Format> MakePsd() { return std::make_unique<Psd>(); }

}  // namespace delvescan
