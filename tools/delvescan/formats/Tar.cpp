#include <cstring>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// A number field of a tar header: octal digits (with blanks or NULs around
// them), or, in the GNU form for large values, big-endian base 256 after a
// leading 0x80.
std::optional<uint64_t> TarNumber(const uint8_t* p, size_t n) {
  if (p[0] & 0x80) {
    uint64_t v = p[0] & 0x7F;
    for (size_t i = 1; i < n; ++i) {
      if (v >> 55) return std::nullopt;
      v = (v << 8) | p[i];
    }
    return v;
  }
  size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  uint64_t v = 0;
  size_t digits = 0;
  for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i, ++digits) v = (v << 3) | uint64_t(p[i] - '0');
  for (; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return std::nullopt;
  return digits ? std::optional<uint64_t>(v) : std::nullopt;
}

// Whether a 512-byte block is a ustar header whose checksum holds.
bool IsHeader(const uint8_t* h) {
  if (std::memcmp(h + 257, "ustar", 5) != 0 || h[0] == '\0') return false;
  auto stored = TarNumber(h + 148, 8);
  if (!stored) return false;
  uint64_t sum = 8 * ' ';
  for (size_t i = 0; i < 512; ++i)
    if (i < 148 || i >= 156) sum += h[i];
  return sum == *stored;
}

bool IsZero(const uint8_t* b) {
  for (size_t i = 0; i < 512; ++i)
    if (b[i]) return false;
  return true;
}

// A ustar archive: header by header (each checksum checked), stepping over
// every member's data, to the two zero blocks that end the archive and the
// zeros that pad it to its 10240-byte record. An archive whose walk breaks
// before those blocks ends, as an estimate, after its last whole member.
class Tar : public Family {
 public:
  Tar()
      : Family({"tar",
                {{"tar", "Tar Archive", "tar", 2}},
                {{"ustar", 257}},
                16 * GiB,
                true,
                "exact: its headers walked to the end-of-archive blocks and the padding of its last record"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[512];
    if (!f.get(0, h, 512) || !IsHeader(h)) return std::nullopt;
    uint64_t pos = 0;
    for (;;) {
      if (!f.get(pos, h, 512)) break;
      if (IsZero(h)) {
        uint8_t second[512];
        if (!f.get(pos + 512, second, 512) || !IsZero(second)) break;
        uint64_t end = pos + 1024;
        // The last record is padded with zeros; take them when they are there.
        const uint64_t record = (end + 10239) / 10240 * 10240;
        while (end < record && f.get(end, second, 512) && IsZero(second)) end += 512;
        return Hit{end, 0};
      }
      if (!IsHeader(h)) break;
      auto size = TarNumber(h + 124, 12);
      if (!size) break;
      // Links, devices, folders and FIFOs carry no data, whatever their size says.
      const bool data = !std::strchr("123456", h[156]) || h[156] == '\0';
      const uint64_t body = data ? (*size + 511) / 512 * 512 : 0;
      if (!f.holds(pos + 512, body)) break;
      pos += 512 + body;
    }
    if (pos == 0) return std::nullopt;
    return Hit{pos, 0, true};
  }
};

}  // namespace

std::unique_ptr<Format> MakeTar() { return std::make_unique<Tar>(); }

}  // namespace delvescan
