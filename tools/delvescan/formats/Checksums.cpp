#include "tools/delvescan/formats/Checksums.h"

#include <array>

namespace delvescan {

namespace {

struct Tables {
  std::array<uint32_t, 256> crc32{}, ogg{};
  std::array<uint8_t, 256> crc8{};
  std::array<uint16_t, 256> crc16{};
  Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      crc32[i] = c;
      uint32_t o = i << 24;
      for (int k = 0; k < 8; ++k) o = (o & 0x80000000u) ? (o << 1) ^ 0x04C11DB7u : o << 1;
      ogg[i] = o;
      uint8_t e = static_cast<uint8_t>(i);
      for (int k = 0; k < 8; ++k) e = static_cast<uint8_t>((e & 0x80) ? (e << 1) ^ 0x07 : e << 1);
      crc8[i] = e;
      uint16_t s = static_cast<uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k) s = static_cast<uint16_t>((s & 0x8000) ? (s << 1) ^ 0x8005 : s << 1);
      crc16[i] = s;
    }
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

}  // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = T().crc32[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t OggCrc(const void* data, size_t n, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ T().ogg[((crc >> 24) ^ p[i]) & 0xFF];
  return crc;
}

uint8_t Crc8(const void* data, size_t n, uint8_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) crc = T().crc8[crc ^ p[i]];
  return crc;
}

uint16_t Crc16(const void* data, size_t n, uint16_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>((crc << 8) ^ T().crc16[((crc >> 8) ^ p[i]) & 0xFF]);
  return crc;
}

}  // namespace delvescan
