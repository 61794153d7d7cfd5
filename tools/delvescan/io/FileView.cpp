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

namespace {

// The first place in [from, to) of the source where the needle begins and
// ends inside the source, read in chunks so memory stays small.
std::optional<uint64_t> Scan(ByteSource& source, std::string_view needle, bool caseless, uint64_t from, uint64_t to) {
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
    size_t hitAt;
    if (caseless) {
      auto it = std::search(buf.begin(), buf.end(), needle.begin(), needle.end(), same);
      hitAt = it == buf.end() ? std::string::npos : static_cast<size_t>(it - buf.begin());
    } else {
      hitAt = buf.find(needle);  // memchr-driven: much faster than a predicate search
    }
    if (hitAt != std::string::npos) return pos + hitAt < to ? std::optional<uint64_t>(pos + hitAt) : std::nullopt;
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
  auto search = [&](uint64_t a, uint64_t b) { return Scan(source_, needle, caseless, a, b); };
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
