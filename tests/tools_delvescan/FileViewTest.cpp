#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tools/delvescan/io/FileView.h"

namespace delvescan {
namespace {

// A search over the device's blocks answers as a plain search of the bytes
// would: needles of every length placed across the seams between blocks, at
// the device's very end, cut off by it, and preceded by near misses.
TEST(FileView, FindsWhatAPlainSearchFindsAcrossBlockSeams) {
  constexpr uint64_t kBlock = ByteSource::kBlockBytes;
  std::mt19937_64 rng(11);
  const std::string needles[] = {"\xFF", "PK", "%%EOF", std::string("PK\x05\x06", 4), std::string(70, 'q') + "!"};
  for (const std::string& needle : needles) {
    std::string bytes(3 * kBlock + 1000, '\0');
    for (auto& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? needle[0] : rng());
    const size_t m = needle.size();
    // Across each seam at every overlap, whole at the end, and cut off by the end.
    for (uint64_t seam : {kBlock, 2 * kBlock, 3 * kBlock})
      for (size_t k = 1; k < m; k += (m > 8 ? 17 : 1)) bytes.replace(seam - k - 3 * m, m, needle);
    for (uint64_t seam : {kBlock, 2 * kBlock}) bytes.replace(seam - m / 2 - 1, m, needle);
    const std::string cutOff = needle.substr(0, m - 1);
    bytes.replace(bytes.size() - cutOff.size(), cutOff.size(), cutOff);
    MemorySource source(bytes);
    FileView whole(source, 0, bytes.size());
    for (int q = 0; q < 400; ++q) {
      // Starts near the seams as often as anywhere else.
      uint64_t from = q % 2 ? rng() % bytes.size() : (1 + rng() % 3) * kBlock - rng() % (2 * m + 2);
      from = std::min<uint64_t>(from, bytes.size());
      const uint64_t to = from + rng() % (bytes.size() - from + 1);
      MemorySource fresh(bytes);  // no memory of earlier searches
      FileView view(fresh, 0, bytes.size());
      const size_t plain = bytes.find(needle, from);
      std::optional<uint64_t> want;
      if (plain != std::string::npos && plain < to) want = plain;
      ASSERT_EQ(view.find(needle, from, to), want) << m << "-byte needle in [" << from << ", " << to << ")";
    }
    EXPECT_FALSE(whole.find(needle, bytes.size() - m + 1)) << "a needle cut off by the device's end";
  }
}

}  // namespace
}  // namespace delvescan
