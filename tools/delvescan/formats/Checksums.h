#pragma once

#include <cstddef>
#include <cstdint>

// Checksums that formats keep in their headers; checking them turns a
// plausible header into a certain one.
namespace delvescan {

uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);   // zip, png, 7z, rar
uint32_t OggCrc(const void* data, size_t n, uint32_t crc = 0);  // poly 0x04C11DB7, not reflected
uint8_t Crc8(const void* data, size_t n, uint8_t crc = 0);      // poly 0x07 (FLAC frame header)
uint16_t Crc16(const void* data, size_t n, uint16_t crc = 0);   // poly 0x8005, not reflected (FLAC frame)

}  // namespace delvescan
