#pragma once

#include <cstdint>
#include <string>

// Fixed-width numbers in a given byte order, read from and written to raw
// bytes. On-disk formats name their order; the host's never matters.
namespace base {

// The first n bytes (1 to 8) at p as an unsigned number.
inline uint64_t ReadBe(const void* p, int n) {
  auto b = static_cast<const uint8_t*>(p);
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
  return v;
}
inline uint64_t ReadLe(const void* p, int n) {
  auto b = static_cast<const uint8_t*>(p);
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

inline uint16_t ReadBe16(const void* p) { return static_cast<uint16_t>(ReadBe(p, 2)); }
inline uint32_t ReadBe24(const void* p) { return static_cast<uint32_t>(ReadBe(p, 3)); }
inline uint32_t ReadBe32(const void* p) { return static_cast<uint32_t>(ReadBe(p, 4)); }
inline uint64_t ReadBe64(const void* p) { return ReadBe(p, 8); }
inline uint16_t ReadLe16(const void* p) { return static_cast<uint16_t>(ReadLe(p, 2)); }
inline uint32_t ReadLe32(const void* p) { return static_cast<uint32_t>(ReadLe(p, 4)); }
inline uint64_t ReadLe64(const void* p) { return ReadLe(p, 8); }

// The low n bytes (1 to 8) of v at p.
inline void WriteBe(void* p, uint64_t v, int n) {
  auto b = static_cast<uint8_t*>(p);
  for (int i = n - 1; i >= 0; --i, v >>= 8) b[i] = static_cast<uint8_t>(v);
}
inline void WriteLe(void* p, uint64_t v, int n) {
  auto b = static_cast<uint8_t*>(p);
  for (int i = 0; i < n; ++i, v >>= 8) b[i] = static_cast<uint8_t>(v);
}

// The low n bytes of v added at the end of s.
inline void AppendBe(std::string& s, uint64_t v, int n) {
  s.resize(s.size() + n);
  WriteBe(s.data() + s.size() - n, v, n);
}
inline void AppendLe(std::string& s, uint64_t v, int n) {
  s.resize(s.size() + n);
  WriteLe(s.data() + s.size() - n, v, n);
}

}  // namespace base
