#include "tools/delvescan/io/FileView.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/ByteOrder.h"

namespace delvescan {

size_t FileView::read(uint64_t pos, void* out, size_t n) {
  if (pos >= limit_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, limit_ - pos));
  return source_.read(start_ + pos, out, n);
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

std::optional<uint64_t> FileView::find(std::string_view needle, uint64_t from, uint64_t to, bool caseless) {
  if (needle.empty()) return from;
  to = std::min(to, limit_);
  constexpr size_t kChunk = 64 * 1024;
  static thread_local std::string buf;  // reused: searches are frequent, allocations are not free
  auto same = [caseless](char a, char b) {
    return caseless ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
                    : a == b;
  };
  for (uint64_t pos = from; pos < to;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk + needle.size() - 1, to - pos + needle.size() - 1));
    buf.resize(want);
    buf.resize(read(pos, buf.data(), want));
    if (buf.size() < needle.size()) return std::nullopt;
    size_t hitAt;
    if (caseless) {
      auto it = std::search(buf.begin(), buf.end(), needle.begin(), needle.end(), same);
      hitAt = it == buf.end() ? std::string::npos : static_cast<size_t>(it - buf.begin());
    } else {
      hitAt = buf.find(needle);  // memchr-driven: much faster than a predicate search
    }
    if (hitAt != std::string::npos) {
      uint64_t at = pos + hitAt;
      if (at < to) return at;
      return std::nullopt;
    }
    if (buf.size() < want) return std::nullopt;
    pos += buf.size() - (needle.size() - 1);
  }
  return std::nullopt;
}

std::optional<std::pair<uint64_t, size_t>> FileView::findFirst(const std::vector<std::string_view>& needles,
                                                               uint64_t from, uint64_t to) {
  size_t longest = 1;
  for (auto n : needles) longest = std::max(longest, n.size());
  to = std::min(to, limit_);
  constexpr size_t kChunk = 64 * 1024;
  static thread_local std::string buf;
  for (uint64_t pos = from; pos < to;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk + longest - 1, to - pos + longest - 1));
    buf.resize(want);
    buf.resize(read(pos, buf.data(), want));
    size_t best = std::string::npos, which = 0;
    for (size_t i = 0; i < needles.size(); ++i) {
      size_t at = buf.find(needles[i]);
      if (at < best) best = at, which = i;
    }
    if (best != std::string::npos && pos + best < to) return std::make_pair(pos + best, which);
    if (buf.size() < want || buf.size() < longest) return std::nullopt;
    pos += buf.size() - (longest - 1);
  }
  return std::nullopt;
}

}  // namespace delvescan
