#include "tools/delvescan/io/FileView.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/ByteOrder.h"

namespace delvescan {

size_t FileView::read(uint64_t pos, void* out, size_t n) {
  if (pos >= limit_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, limit_ - pos));
  return source_.read(start_ + pos, out, n);
}

const uint8_t* FileView::inPlace(uint64_t pos, size_t n) {
  if (!holds(pos, n) || n == 0) return nullptr;
  const ByteSource::Block b = source_.block(start_ + pos);
  const uint64_t at = start_ + pos - b.start;
  if (b.data == nullptr || at > b.valid || n > b.valid - at) return nullptr;
  return b.data + at;
}

std::string FileView::bytes(uint64_t pos, size_t n) {
  std::string s(n, '\0');
  s.resize(read(pos, s.data(), n));
  return s;
}

std::optional<uint8_t> FileView::u8(uint64_t pos) {
  uint8_t b;
  if (!get(pos, &b, 1)) return std::nullopt;
  return b;
}

#define LQ_FIXED_READER(NAME, TYPE, N, READ)         \
  std::optional<TYPE> FileView::NAME(uint64_t pos) { \
    uint8_t b[N];                                    \
    if (!get(pos, b, N)) return std::nullopt;        \
    return READ(b);                                  \
  }
LQ_FIXED_READER(be16, uint16_t, 2, base::ReadBe16)
LQ_FIXED_READER(le16, uint16_t, 2, base::ReadLe16)
LQ_FIXED_READER(be32, uint32_t, 4, base::ReadBe32)
LQ_FIXED_READER(le32, uint32_t, 4, base::ReadLe32)
LQ_FIXED_READER(be64, uint64_t, 8, base::ReadBe64)
LQ_FIXED_READER(le64, uint64_t, 8, base::ReadLe64)
#undef LQ_FIXED_READER

namespace {

#if defined(__x86_64__)
// Thirty-two places a step where the processor has the wider compares: from
// i on, the first place where the needle begins, or n with i left where the
// narrower steps go on.
[[gnu::target("avx2")]] size_t FirstAndLastWide(const uint8_t* p, size_t n, const uint8_t* want, size_t m, size_t& i) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(want[0]));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(want[m - 1]));
  for (; i + m - 1 + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + m - 1));
    for (auto both = static_cast<uint32_t>(
             _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
         both != 0; both &= both - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(both));
      if (std::memcmp(p + at + 1, want + 1, m - 2) == 0) return at;
    }
  }
  return n;
}

bool HasWideCompares() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return has;
}
#endif

// The first place in p[0, n) where the needle begins and ends, or n. Bytes
// that begin and end it are looked for many places at a time, so the compare
// runs only where both fit: over random or compressed bytes, about once in
// 65536 places instead of at every copy of the first byte.
size_t FindBytes(const uint8_t* p, size_t n, std::string_view needle) {
  const size_t m = needle.size();
  if (m > n) return n;
  const auto* want = reinterpret_cast<const uint8_t*>(needle.data());
  if (m == 1) {
    const void* at = std::memchr(p, want[0], n);
    return at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - p) : n;
  }
  size_t i = 0;
#if defined(__x86_64__)
  if (HasWideCompares())
    if (const size_t at = FirstAndLastWide(p, n, want, m, i); at < n) return at;
#endif
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(want[0])), last = _mm_set1_epi8(static_cast<char>(want[m - 1]));
  for (; i + m - 1 + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + m - 1));
    for (auto both =
             static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
         both != 0; both &= both - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(both));
      if (std::memcmp(p + at + 1, want + 1, m - 2) == 0) return at;
    }
  }
#endif
  for (; i + m <= n; ++i)
    if (p[i] == want[0] && std::memcmp(p + i, want, m) == 0) return i;
  return n;
}

// The first place in [from, to) of the source where the needle begins and
// ends inside the source, looked for in the cache's blocks where they are:
// only a needle that runs from one block into the next is copied to be seen.
std::optional<uint64_t> ScanExact(ByteSource& source, std::string_view needle, uint64_t from, uint64_t to) {
  const size_t m = needle.size();
  static thread_local std::vector<uint8_t> seam;
  for (uint64_t pos = from; pos < to;) {
    const ByteSource::Block b = source.block(pos);
    if (b.data == nullptr || pos >= b.start + b.valid) return std::nullopt;
    const uint64_t blockEnd = b.start + b.valid;
    // Places whose needle ends inside this block.
    const uint64_t fits = b.valid >= m ? blockEnd - m + 1 : b.start;
    if (const uint64_t stop = std::min(to, fits); stop > pos) {
      const size_t n = static_cast<size_t>(stop - pos) + m - 1;
      const size_t at = FindBytes(b.data + (pos - b.start), n, needle);
      if (at < n) return pos + at;
      pos = stop;
    }
    if (pos >= to || b.valid < ByteSource::kBlockBytes) return std::nullopt;  // nothing follows this block
    // Places whose needle runs on into the next block.
    const uint64_t seamEnd = std::min(to, blockEnd);
    seam.resize(static_cast<size_t>(seamEnd - pos) + m - 1);
    const size_t got = source.read(pos, seam.data(), seam.size());
    const size_t at = FindBytes(seam.data(), got, needle);
    if (at < got && pos + at < seamEnd) return pos + at;
    pos = seamEnd;
  }
  return std::nullopt;
}

// The same in any case, read in chunks so memory stays small.
std::optional<uint64_t> ScanCaseless(ByteSource& source, std::string_view needle, uint64_t from, uint64_t to) {
  constexpr size_t kChunk = 64 * 1024;
  static thread_local std::string buf;  // reused: searches are frequent, allocations are not free
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  for (uint64_t pos = from; pos < to;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, to - pos)) + needle.size() - 1;
    buf.resize(want);
    buf.resize(source.read(pos, buf.data(), want));
    if (buf.size() < needle.size()) return std::nullopt;
    auto it = std::search(buf.begin(), buf.end(), needle.begin(), needle.end(), same);
    if (it != buf.end()) {
      const uint64_t at = pos + static_cast<uint64_t>(it - buf.begin());
      return at < to ? std::optional<uint64_t>(at) : std::nullopt;
    }
    if (buf.size() < want) return std::nullopt;
    pos += buf.size() - (needle.size() - 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> FileView::find(std::string_view needle, uint64_t from, uint64_t to, bool caseless) {
  if (needle.empty()) return from;
  to = std::min(to, limit_);
  if (from >= to) return std::nullopt;
  auto search = [&](uint64_t a, uint64_t b) {
    return caseless ? ScanCaseless(source_, needle, a, b) : ScanExact(source_, needle, a, b);
  };
  auto at = source_.searches.first(needle, caseless, start_ + from, start_ + to, search);
  // Only what lies wholly inside this file counts; a later place would not either.
  if (!at || *at + needle.size() > start_ + limit_) return std::nullopt;
  return *at - start_;
}

std::optional<std::pair<uint64_t, size_t>> FileView::findFirst(const std::vector<std::string_view>& needles,
                                                               uint64_t from, uint64_t to) {
  std::optional<std::pair<uint64_t, size_t>> best;
  for (size_t i = 0; i < needles.size(); ++i) {
    // A later needle only matters before the earliest place found so far.
    auto at = find(needles[i], from, best ? best->first : to);
    if (at) best = std::make_pair(*at, i);
  }
  return best;
}

}  // namespace delvescan
