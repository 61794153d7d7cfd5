#include "tools/delvescan/formats/Checksums.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace delvescan {
namespace {

#if defined(__x86_64__)

// x^d modulo a checksum's polynomial (its top bit implied): multiplying by
// it moves a remainder d bits on.
template <unsigned kWidth, uint32_t kPoly>
constexpr uint64_t PowerOfX(unsigned d) {
  uint64_t v = 1;
  for (unsigned i = 0; i < d; ++i) {
    v <<= 1;
    if (v & (uint64_t{1} << kWidth)) v ^= (uint64_t{1} << kWidth) | kPoly;
  }
  return v;
}

// The stream's 16 bytes as one polynomial, its first bit the highest.
[[gnu::target("ssse3")]] inline __m128i Load(const uint8_t* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// x times x^d, kept below 96 bits: its high half moves on d + 64 bits, its low half d.
[[gnu::target("pclmul,ssse3")]] inline __m128i Fold(__m128i x, __m128i powers) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, powers, 0x11), _mm_clmulepi64_si128(x, powers, 0x00));
}

// A checksum that is not reflected, of kWidth bits, by folding. Four lanes
// of 16 bytes fold 64 bytes a step; what is left over after the last whole
// 16 bytes goes through the table, starting from the table's checksum of the
// folded remainder (which is that of all bytes before). n is at least 16.
template <unsigned kWidth, uint32_t kPoly, typename ByTable>
[[gnu::target("pclmul,ssse3")]] uint32_t Folded(const uint8_t* p, size_t n, uint32_t crc, ByTable byTable) {
  constexpr uint64_t k576 = PowerOfX<kWidth, kPoly>(512 + 64), k512 = PowerOfX<kWidth, kPoly>(512);
  constexpr uint64_t k192 = PowerOfX<kWidth, kPoly>(128 + 64), k128 = PowerOfX<kWidth, kPoly>(128);
  const __m128i by512 = _mm_set_epi64x(static_cast<int64_t>(k576), static_cast<int64_t>(k512));
  const __m128i by128 = _mm_set_epi64x(static_cast<int64_t>(k192), static_cast<int64_t>(k128));
  // The starting value stands over the stream's first kWidth bits.
  __m128i a = _mm_xor_si128(Load(p), _mm_set_epi32(static_cast<int>(crc << (32 - kWidth)), 0, 0, 0));
  size_t i = 16;
  if (n >= 128) {
    __m128i b = Load(p + 16), c = Load(p + 32), d = Load(p + 48);
    for (i = 64; i + 64 <= n; i += 64) {
      a = _mm_xor_si128(Fold(a, by512), Load(p + i));
      b = _mm_xor_si128(Fold(b, by512), Load(p + i + 16));
      c = _mm_xor_si128(Fold(c, by512), Load(p + i + 32));
      d = _mm_xor_si128(Fold(d, by512), Load(p + i + 48));
    }
    a = _mm_xor_si128(Fold(a, by128), b);
    a = _mm_xor_si128(Fold(a, by128), c);
    a = _mm_xor_si128(Fold(a, by128), d);
  }
  for (; i + 16 <= n; i += 16) a = _mm_xor_si128(Fold(a, by128), Load(p + i));
  alignas(16) uint8_t rest[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(a, reverse));
  return byTable(p + i, n - i, byTable(rest, 16, 0));
}

bool HasCarrylessMultiply() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  }();
  return has;
}

#endif

}  // namespace

uint32_t OggCrc(const void* data, size_t n, uint32_t crc) {
#if defined(__x86_64__)
  if (n >= 64 && HasCarrylessMultiply())
    return Folded<32, 0x04C11DB7u>(static_cast<const uint8_t*>(data), n, crc,
                                   [](const void* q, size_t m, uint32_t c) { return OggCrcByTable(q, m, c); });
#endif
  return OggCrcByTable(data, n, crc);
}

uint16_t Crc16Long(const void* data, size_t n, uint16_t crc) {
#if defined(__x86_64__)
  if (n >= 64 && HasCarrylessMultiply())
    return static_cast<uint16_t>(Folded<16, 0x8005u>(
        static_cast<const uint8_t*>(data), n, crc,
        [](const void* q, size_t m, uint32_t c) -> uint32_t { return Crc16ByTable(q, m, static_cast<uint16_t>(c)); }));
#endif
  return Crc16ByTable(data, n, crc);
}

}  // namespace delvescan
