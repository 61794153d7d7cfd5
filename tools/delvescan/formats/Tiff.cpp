#include <algorithm>
#include <set>
#include <vector>

#include "base/ByteOrder.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// The length is the far end of everything the directories point at: the
// directories themselves, out-of-line values, strips and tiles, and the
// EXIF, GPS and sub-image directories they lead to. It is exact when that far
// end is a directory or a table the walk read; strips and other values are
// only pointed at, so an end there is an estimate.
//
// The cost stays bounded whatever the bytes say: a few dozen directories, one
// table of each kind per directory, at most kMaxStrips strips over the file,
// and tables read in pieces.
class Tiff : public Family {
 public:
  Tiff()
      : Family({"tiff",
                {{"tiff", "TIFF Image", "tif", 1}},
                {{std::string("II*\0", 4), 0}, {std::string("MM\0*", 4), 0}},
                512 * MiB,
                true,
                "exact when a directory or table ends the file; estimated (the far end of its strips and values) "
                "otherwise"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    const bool le = *f.u8(0) == 'I';
    auto first = le ? f.le32(4) : f.be32(4);
    if (!first || *first < 8 || *first >= f.limit()) return std::nullopt;
    Walk w{f, le};
    std::vector<uint64_t> todo{*first};
    std::set<uint64_t> seen;
    while (!todo.empty() && seen.size() < kMaxDirectories) {
      uint64_t ifd = todo.back();
      todo.pop_back();
      if (!seen.insert(ifd).second) continue;
      if (!w.directory(ifd, [&](uint64_t next) {
            if (next >= 8 && next < f.limit() && seen.size() + todo.size() < kMaxDirectories) todo.push_back(next);
          }))
        return std::nullopt;
    }
    if (!w.sawImage) return std::nullopt;
    return Hit{w.end, 0, w.checkedEnd < w.end};
  }

 private:
  static constexpr size_t kMaxDirectories = 64;
  static constexpr uint64_t kMaxStrips = 1 << 20;

  // A table of numbers in the file: its type, count and where it lies.
  struct Table {
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t at = 0;
    bool outOfLine = false;
  };

  struct Walk {
    FileView& f;
    bool le;
    uint64_t end = 8, checkedEnd = 8;
    uint64_t strips = 0;
    bool sawImage = false;

    uint32_t u16(const uint8_t* p) const { return le ? base::ReadLe16(p) : base::ReadBe16(p); }
    uint32_t u32(const uint8_t* p) const { return le ? base::ReadLe32(p) : base::ReadBe32(p); }

    // Reads one directory; `follow` gets every directory it leads to.
    template <typename Follow>
    bool directory(uint64_t ifd, Follow follow) {
      uint8_t countBytes[2];
      if (!f.get(ifd, countBytes, 2)) return false;
      const uint32_t n = u16(countBytes);
      if (n == 0 || n > 4096) return false;
      std::vector<uint8_t> dir(12 * n + 4);
      if (!f.get(ifd + 2, dir.data(), dir.size())) return false;
      reach(ifd + 2 + dir.size(), true);
      // Strip, tile and JPEG tables, each paired with its byte counts.
      static const uint16_t kPlaces[3][2] = {{273, 279}, {324, 325}, {513, 514}};
      Table tables[3][2];
      static const int kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = dir.data() + 12 * i;
        const uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4), value = u32(e + 8);
        if (type == 0 || type > 13) return false;
        const uint64_t bytes = uint64_t(kTypeSize[type]) * count;
        if (bytes > 4) {
          if (!f.holds(value, bytes)) return false;
          reach(value + bytes, false);
        }
        const uint64_t at = bytes > 4 ? value : ifd + 2 + 12 * i + 8;
        if (tag == 256) sawImage = true;
        for (int p = 0; p < 3; ++p)
          for (int k = 0; k < 2; ++k)
            if (tag == kPlaces[p][k] && tables[p][k].count == 0)
              tables[p][k] = Table{uint16_t(type), count, at, bytes > 4};
        if ((tag == 330 || tag == 34665 || tag == 34853) && (type == 4 || type == 13) && count <= kMaxDirectories) {
          if (!numbers(Table{uint16_t(type), count, at, bytes > 4}, [&](uint64_t, uint64_t v) { follow(v); }))
            return false;
        }
      }
      for (auto& [places, counts] : tables)
        if (!pairs(places, counts)) return false;
      const uint32_t next = u32(dir.data() + 12 * n);
      if (next != 0) {
        if (next < 8 || next >= f.limit()) return false;
        follow(next);
      }
      return true;
    }

    void reach(uint64_t to, bool read) {
      end = std::max(end, to);
      if (read) checkedEnd = std::max(checkedEnd, to);
    }

    // Calls use(i, value) for every number of a table, read in pieces.
    template <typename Use>
    bool numbers(const Table& t, Use use) {
      if (t.type != 3 && t.type != 4 && t.type != 13) return false;
      const size_t width = t.type == 3 ? 2 : 4;
      uint8_t piece[4096];
      for (uint64_t i = 0; i < t.count;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(t.count - i, sizeof piece / width));
        if (!f.get(t.at + i * width, piece, n * width)) return false;
        for (size_t k = 0; k < n; ++k) use(i + k, width == 2 ? u16(piece + 2 * k) : u32(piece + 4 * k));
        i += n;
      }
      if (t.outOfLine) reach(t.at + t.count * width, true);
      return true;
    }

    // The far end of the data that a table of places and its table of byte
    // counts describe, taken pair by pair in pieces.
    bool pairs(const Table& places, const Table& counts) {
      const uint64_t total = std::min(places.count, counts.count);
      if (total == 0) return true;
      strips += total;
      if (strips > kMaxStrips) return false;
      for (uint64_t from = 0; from < total; from += 1024) {
        Table a = places, b = counts;
        uint64_t n = std::min<uint64_t>(1024, total - from);
        const uint64_t wa = a.type == 3 ? 2 : 4, wb = b.type == 3 ? 2 : 4;
        a.at += from * wa, b.at += from * wb;
        a.count = b.count = static_cast<uint32_t>(n);
        a.outOfLine = b.outOfLine = false;
        uint64_t start[1024];
        if (!numbers(a, [&](uint64_t i, uint64_t v) { start[i] = v; })) return false;
        bool inside = true;
        if (!numbers(b, [&](uint64_t i, uint64_t v) {
              if (!f.holds(start[i], v))
                inside = false;
              else
                reach(start[i] + v, false);
            }))
          return false;
        if (!inside) return false;
      }
      if (places.outOfLine) reach(places.at + uint64_t(places.count) * (places.type == 3 ? 2 : 4), true);
      if (counts.outOfLine) reach(counts.at + uint64_t(counts.count) * (counts.type == 3 ? 2 : 4), true);
      return true;
    }
  };
};

}  // namespace

std::unique_ptr<Format> MakeTiff() { return std::make_unique<Tiff>(); }

}  // namespace delvescan
