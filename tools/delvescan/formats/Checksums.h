#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Checksums that formats keep in their headers; checking them turns a
// plausible header into a certain one. The tables are built at compile time
// and the steps are inline: a walk that needs the checksum at every byte (the
// FLAC frame end) pays one table look-up a byte, not a call.
namespace delvescan {

namespace crc_tables {

constexpr std::array<uint32_t, 256> Reflected32(uint32_t poly) {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? poly ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

template <typename T>
constexpr std::array<T, 256> Straight(T poly) {
  constexpr int kBits = sizeof(T) * 8;
  constexpr T kTop = static_cast<T>(T{1} << (kBits - 1));
  std::array<T, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    T c = static_cast<T>(static_cast<T>(i) << (kBits - 8));
    for (int k = 0; k < 8; ++k) c = static_cast<T>((c & kTop) ? static_cast<T>(c << 1) ^ poly : c << 1);
    t[i] = c;
  }
  return t;
}

// The tables of a byte followed by 0 to 7 zero bytes, so a checksum that is
// not reflected takes eight bytes a step (every byte of an Ogg stream and of
// a FLAC stream's frames passes through one).
template <typename T>
constexpr std::array<std::array<T, 256>, 8> StraightBy8(const std::array<T, 256>& one) {
  constexpr int kShift = sizeof(T) * 8 - 8;
  std::array<std::array<T, 256>, 8> t{};
  t[0] = one;
  for (size_t n = 1; n < 8; ++n)
    for (uint32_t i = 0; i < 256; ++i)
      t[n][i] = static_cast<T>(static_cast<T>(t[n - 1][i] << 8) ^ one[t[n - 1][i] >> kShift]);
  return t;
}

inline constexpr auto kCrc32 = Reflected32(0xEDB88320u);
inline constexpr auto kOgg = Straight<uint32_t>(0x04C11DB7u);
inline constexpr auto kOggBy8 = StraightBy8(kOgg);
inline constexpr auto kCrc8 = Straight<uint8_t>(0x07);
inline constexpr auto kCrc16 = Straight<uint16_t>(0x8005);
inline constexpr auto kCrc16By8 = StraightBy8(kCrc16);

}  // namespace crc_tables

// One byte more of a checksum.
inline uint16_t Crc16Step(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ crc_tables::kCrc16[((crc >> 8) ^ byte) & 0xFF]);
}

// zip, png, 7z, rar
inline uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = crc_tables::kCrc32[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// poly 0x04C11DB7, not reflected; eight bytes a step.
inline uint32_t OggCrcByTable(const void* data, size_t n, uint32_t crc = 0) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto& t = crc_tables::kOggBy8;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The register stands over the first four bytes; the other four only add their own term.
    crc ^= uint32_t{p[i]} << 24 | uint32_t{p[i + 1]} << 16 | uint32_t{p[i + 2]} << 8 | p[i + 3];
    crc = t[7][crc >> 24] ^ t[6][(crc >> 16) & 0xFF] ^ t[5][(crc >> 8) & 0xFF] ^ t[4][crc & 0xFF] ^ t[3][p[i + 4]] ^
          t[2][p[i + 5]] ^ t[1][p[i + 6]] ^ t[0][p[i + 7]];
  }
  for (; i < n; ++i) crc = (crc << 8) ^ crc_tables::kOgg[((crc >> 24) ^ p[i]) & 0xFF];
  return crc;
}

// The same checksum (Ogg pages: every byte of a stream passes through it),
// sixty-four bytes a step by carry-less multiplication where the processor
// has it.
uint32_t OggCrc(const void* data, size_t n, uint32_t crc = 0);

// poly 0x07 (FLAC frame header)
inline uint8_t Crc8(const void* data, size_t n, uint8_t crc = 0) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) crc = crc_tables::kCrc8[crc ^ p[i]];
  return crc;
}

// poly 0x8005, not reflected (FLAC frame); eight bytes a step.
inline uint16_t Crc16ByTable(const void* data, size_t n, uint16_t crc = 0) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto& t = crc_tables::kCrc16By8;
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    crc = static_cast<uint16_t>(t[7][(crc >> 8) ^ p[i]] ^ t[6][(crc & 0xFF) ^ p[i + 1]] ^ t[5][p[i + 2]] ^
                                t[4][p[i + 3]] ^ t[3][p[i + 4]] ^ t[2][p[i + 5]] ^ t[1][p[i + 6]] ^ t[0][p[i + 7]]);
  for (; i < n; ++i) crc = Crc16Step(crc, p[i]);
  return crc;
}

// The same, sixty-four bytes a step by carry-less multiplication where the
// processor has it (a FLAC frame's bytes between two 0xFF pass through it).
uint16_t Crc16Long(const void* data, size_t n, uint16_t crc);

// A stretch long enough is worth a call; a short one stays inline.
inline uint16_t Crc16(const void* data, size_t n, uint16_t crc = 0) {
  return n >= 128 ? Crc16Long(data, n, crc) : Crc16ByTable(data, n, crc);
}

}  // namespace delvescan
