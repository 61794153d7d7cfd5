/*
 * Finds the end of a RAR archive by adding up block sizes, with one walker for each of the two
 * header layouts. recognise picks the walker from the last byte of the shorter signature. Both
 * check the CRC of the first header only and go by type and size after that. They differ when the
 * walk breaks off early: rar4 can still return the blocks passed as an estimate, while rar5
 * returns nothing.
 */
#include <cstring>

#include "base/ByteOrder.h"
#include "tools/delvescan/formats/Checksums.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// Reads seven bits per byte, lowest group first, until a byte without the top bit: 96 01 gives
// 0x16 + (1 << 7) = 150. Moves pos past the bytes read, so successive calls read successive
// fields.
std::optional<uint64_t> Vint(FileView& f, uint64_t& pos) {
  uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    auto b = f.u8(pos++);
    if (!b) return std::nullopt;
    v |= uint64_t(*b & 0x7F) << shift;
    if (!(*b & 0x80)) return v;
  }
  return std::nullopt;
}

// Block by block, versions 4 and 5, to the end-of-archive block; the first
// header's CRC must hold. Archives without an end block end after their last
// valid block.
class Rar : public Family {
 public:
  Rar()
      : Family({"rar",
                {{"rar", "RAR Archive", "rar", 2}},
                {{std::string("Rar!\x1A\x07\x00", 7), 0}, {std::string("Rar!\x1A\x07\x01\x00", 8), 0}},
                16 * GiB,
                true,
                "exact: the end-of-archive block; estimated (the last valid block) for old archives without one"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    auto b6 = f.u8(6);
    if (!b6) return std::nullopt;
    return *b6 == 0 ? rar4(f) : rar5(f);
  }

 private:
  static std::optional<Hit> rar4(FileView& f) {
    uint64_t pos = 7;
    for (int block = 0; block < 1000000; ++block) {
      uint8_t h[11];
      if (!f.get(pos, h, 7)) break;
      uint8_t type = h[2];
      uint16_t flags = base::ReadLe16(h + 3), size = base::ReadLe16(h + 5);
      // A size below 7 could not hold the fields just read; refusing it also keeps size - 2
      // positive and the walk moving.
      if (type < 0x72 || type > 0x7B || size < 7) break;
      if (block == 0) {
        if (type != 0x73) return std::nullopt;
        std::string hdr = f.bytes(pos + 2, size - 2);
        if (hdr.size() != size - 2u || (Crc32(hdr.data(), hdr.size()) & 0xFFFF) != base::ReadLe16(h))
          return std::nullopt;
      }
      uint64_t total = size;
      // The header size leaves out the data behind it. Types 0x74 and 0x7A have their data length
      // read whatever flag 0x8000 says, and flag 0x100 adds its upper 32 bits.
      if ((flags & 0x8000) || type == 0x74 || type == 0x7A) {
        auto add = f.le32(pos + 7);
        if (!add) break;
        total += *add;
        if ((type == 0x74 || type == 0x7A) && (flags & 0x100)) {
          auto high = f.le32(pos + 32);
          if (!high) break;
          total += uint64_t(*high) << 32;
        }
      }
      if (pos + total > f.limit()) break;
      pos += total;
      if (type == 0x7B) return Hit{pos, 0};
    }
    // Old archives have no end block: they end after the last valid block.
    return pos > 7 + 13 ? std::optional<Hit>(Hit{pos, 0, true}) : std::nullopt;
  }

  static std::optional<Hit> rar5(FileView& f) {
    uint64_t pos = 8;
    for (int block = 0; block < 1000000; ++block) {
      auto crc = f.le32(pos);
      uint64_t p = pos + 4;
      auto headerSize = Vint(f, p);
      if (!crc || !headerSize || *headerSize == 0 || *headerSize > 2 * MiB) break;
      uint64_t headerStart = p;
      auto type = Vint(f, p);
      auto flags = Vint(f, p);
      if (!type || !flags || *type == 0 || *type > 5) break;
      if (block == 0) {
        // The checksum starts at the size field, while headerSize counts only from headerStart, so
        // the length of the size field itself is added.
        std::string hdr = f.bytes(pos + 4, static_cast<size_t>(headerStart - pos - 4 + *headerSize));
        if (*type != 1 && *type != 4) return std::nullopt;
        if (Crc32(hdr.data(), hdr.size()) != *crc) return std::nullopt;
      }
      uint64_t data = 0;
      if (*flags & 1) {
        // Read only to move p on to the data size; the value is not added to the block's length.
        if (!Vint(f, p)) break;
      }
      if (*flags & 2) {
        auto d = Vint(f, p);
        if (!d) break;
        data = *d;
      }
      uint64_t next = headerStart + *headerSize + data;
      if (next > f.limit()) break;
      pos = next;
      if (*type == 5) return Hit{pos, 0};
    }
    return std::nullopt;  // version 5 always writes an end block
  }
};

}  // namespace

std::unique_ptr<Format> MakeRar() { return std::make_unique<Rar>(); }

}  // namespace delvescan
