#include <algorithm>
#include <deque>
#include <set>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// The length is the far end of everything the directories point at: the
// directories themselves, out-of-line values, strips and tiles, and the
// EXIF, GPS and sub-image directories they lead to.
class Tiff : public Family {
 public:
  Tiff()
      : Family({"tiff",
                {{"tiff", "TIFF Image", "tif", 1}},
                {{std::string("II*\0", 4), 0}, {std::string("MM\0*", 4), 0}},
                512 * MiB,
                true,
                "exact: the far end of the data its directories point at"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    bool le = *f.u8(0) == 'I';
    auto u16 = [&](uint64_t p) { return le ? f.le16(p) : f.be16(p); };
    auto u32 = [&](uint64_t p) { return le ? f.le32(p) : f.be32(p); };
    auto first = u32(4);
    if (!first || *first < 8 || *first >= f.limit()) return std::nullopt;
    uint64_t end = 8;
    std::deque<uint64_t> todo{*first};
    std::set<uint64_t> seen;
    bool sawImage = false;
    static const int kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    while (!todo.empty() && seen.size() < 64) {
      uint64_t ifd = todo.front();
      todo.pop_front();
      if (!seen.insert(ifd).second) continue;
      auto n = u16(ifd);
      if (!n || *n == 0 || *n > 4096) return std::nullopt;
      end = std::max<uint64_t>(end, ifd + 2 + 12ull * *n + 4);
      std::vector<uint64_t> offsets, counts;
      for (uint32_t i = 0; i < *n; ++i) {
        uint64_t e = ifd + 2 + 12ull * i;
        auto tag = u16(e), type = u16(e + 2);
        auto count = u32(e + 4), value = u32(e + 8);
        if (!tag || !type || !count || !value) return std::nullopt;
        if (*type == 0 || *type > 13) return std::nullopt;
        uint64_t bytes = uint64_t(kTypeSize[*type]) * *count;
        if (bytes > 4) {
          if (*value + bytes > f.limit()) return std::nullopt;
          end = std::max<uint64_t>(end, *value + bytes);
        }
        if (*tag == 256) sawImage = true;
        if (*tag == 273 || *tag == 324 || *tag == 279 || *tag == 325 || *tag == 513 || *tag == 514) {
          auto list = values(f, le, *type, *count, bytes > 4 ? *value : e + 8);
          if (!list) return std::nullopt;
          auto& into = (*tag == 273 || *tag == 324 || *tag == 513) ? offsets : counts;
          into.insert(into.end(), list->begin(), list->end());
        }
        if (*tag == 330 || *tag == 34665 || *tag == 34853) {
          auto list = values(f, le, *type, *count, bytes > 4 ? *value : e + 8);
          if (list)
            for (auto v : *list)
              if (v >= 8 && v < f.limit()) todo.push_back(v);
        }
      }
      for (size_t i = 0; i < std::min(offsets.size(), counts.size()); ++i) {
        if (offsets[i] + counts[i] > f.limit()) return std::nullopt;
        end = std::max(end, offsets[i] + counts[i]);
      }
      auto next = u32(ifd + 2 + 12ull * *n);
      if (next && *next != 0) {
        if (*next < 8 || *next >= f.limit()) return std::nullopt;
        todo.push_back(*next);
      }
    }
    if (!sawImage) return std::nullopt;
    return Hit{end, 0};
  }

 private:
  static std::optional<std::vector<uint64_t>> values(FileView& f, bool le, uint16_t type, uint32_t count, uint64_t at) {
    if (type != 3 && type != 4 && type != 13) return std::nullopt;
    if (count > 1000000) return std::nullopt;
    size_t width = type == 3 ? 2 : 4;
    std::string raw = f.bytes(at, width * count);
    if (raw.size() != width * count) return std::nullopt;
    std::vector<uint64_t> out(count);
    auto* p = reinterpret_cast<const uint8_t*>(raw.data());
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* q = p + width * i;
      uint64_t v = 0;
      for (size_t k = 0; k < width; ++k) v |= uint64_t(q[le ? k : width - 1 - k]) << (8 * k);
      out[i] = v;
    }
    return out;
  }
};

}  // namespace

std::unique_ptr<Format> MakeTiff() { return std::make_unique<Tiff>(); }

}  // namespace delvescan
