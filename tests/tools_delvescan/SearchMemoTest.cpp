#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tools/delvescan/io/SearchMemo.h"

namespace delvescan {
namespace {

// Searches in any order and over any ranges answer as a plain search would,
// while the bytes read add up to little more than one pass.
TEST(SearchMemo, AnswersAsAPlainSearchWouldReadingEachStretchOnce) {
  std::mt19937_64 rng(9);
  for (int round = 0; round < 20; ++round) {
    std::string text(200000, '.');
    for (int i = 0; i < 6; ++i) text.replace(rng() % (text.size() - 3), 3, "END");
    SearchMemo memo;
    uint64_t searched = 0;
    auto search = [&](uint64_t from, uint64_t to) -> std::optional<uint64_t> {
      auto at = text.find("END", from);
      if (at == std::string::npos || at >= to) {
        searched += to - from;
        return std::nullopt;
      }
      searched += at + 1 - from;  // a search stops where it finds
      return at;
    };
    for (int q = 0; q < 300; ++q) {
      uint64_t from = rng() % text.size(), to = from + rng() % (text.size() - from + 1);
      auto plain = text.find("END", from);
      std::optional<uint64_t> want;
      if (plain != std::string::npos && plain < to) want = plain;
      ASSERT_EQ(memo.first("END", false, from, to, search), want)
          << "round " << round << " [" << from << ", " << to << ")";
    }
    EXPECT_LE(searched, text.size()) << "round " << round;
  }
}

}  // namespace
}  // namespace delvescan
