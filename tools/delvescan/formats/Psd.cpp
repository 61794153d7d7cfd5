#include <cstring>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// Header, three length-prefixed sections, then the merged image, whose size
// follows from the header (raw) or from its table of row lengths (RLE).
class Psd : public Family {
 public:
  Psd()
      : Family({"psd",
                {{"psd", "Photoshop Document", "psd", 1}},
                {{"8BPS", 0}},
                4 * GiB,
                true,
                "exact: header, sections and merged image data"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[26];
    if (!f.get(0, h, 26)) return std::nullopt;
    int version = (h[4] << 8) | h[5];
    if ((version != 1 && version != 2) || std::memcmp(h + 6, "\0\0\0\0\0\0", 6) != 0) return std::nullopt;
    uint64_t channels = (h[12] << 8) | h[13];
    uint64_t height = (uint64_t(h[14]) << 24) | (h[15] << 16) | (h[16] << 8) | h[17];
    uint64_t width = (uint64_t(h[18]) << 24) | (h[19] << 16) | (h[20] << 8) | h[21];
    uint64_t depth = (h[22] << 8) | h[23];
    uint64_t mode = (h[24] << 8) | h[25];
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
      pos += len;
      if (pos > f.limit()) return std::nullopt;
    }
    auto compression = f.be16(pos);
    if (!compression) return std::nullopt;
    pos += 2;
    uint64_t rows = channels * height;
    if (*compression == 0) {
      pos += rows * ((width * depth + 7) / 8);
    } else if (*compression == 1) {
      size_t width_ = version == 1 ? 2 : 4;
      std::string table = f.bytes(pos, rows * width_);
      if (table.size() != rows * width_) return std::nullopt;
      pos += table.size();
      auto* p = reinterpret_cast<const uint8_t*>(table.data());
      for (uint64_t r = 0; r < rows; ++r) {
        uint64_t v = 0;
        for (size_t k = 0; k < width_; ++k) v = (v << 8) | p[r * width_ + k];
        pos += v;
      }
    } else {
      return std::nullopt;  // zip-compressed image data has no length of its own
    }
    if (pos > f.limit()) return std::nullopt;
    return Hit{pos, 0};
  }
};

}  // namespace

std::unique_ptr<Format> MakePsd() { return std::make_unique<Psd>(); }

}  // namespace delvescan
