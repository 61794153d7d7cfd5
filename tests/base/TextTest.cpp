/*
 * Pins down the edge cases of trimming, splitting and strict number parsing, where failure is an
 * empty result and not a partial value.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using base::ParseI64;
using base::ParseU64;

TEST(BaseText, TrimsBlanksTabsAndLineEndsOnly) {
  EXPECT_EQ(base::Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(base::Trim(" \r\n\t"), "");
  EXPECT_EQ(base::Trim("\vx\v"), "\vx\v");
}

TEST(BaseText, SplitKeepsEmptyPieces) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(base::Split("a,,b,", ','), (V{"a", "", "b", ""}));
  // Empty text still yields one piece, so the number of pieces is the number of separators plus
  // one.
  EXPECT_EQ(base::Split("", ','), (V{""}));
  EXPECT_EQ(base::Split("a|b", '|'), (V{"a", "b"}));
}

TEST(BaseText, NumbersFillTheWholeText) {
  EXPECT_EQ(ParseU64(" 42\n"), 42u);
  EXPECT_EQ(ParseU64("18446744073709551615"), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(ParseI64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  // 18446744073709551616 is 2^64, one more than the largest uint64_t, and must be refused, not
  // wrapped to 0.
  for (const char* bad : {"", " ", "+1", "-1", "1x", "0x10", "18446744073709551616", "1 2"})
    EXPECT_FALSE(ParseU64(bad)) << bad;
  for (const char* bad : {"+1", "--1", "9223372036854775808"}) EXPECT_FALSE(ParseI64(bad)) << bad;
}

}  // namespace
