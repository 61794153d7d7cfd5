/*
 * Feeds the same entries to StartIndex and to a std::set, then compares size, forward and backward
 * walks and lower-bound lookups. The set is the reference, so no expected order is written out by
 * hand. A second test clears a filled index and inserts again.
 */
#include "scan/StartIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace {

using Entry = StartIndex::Entry;

// The index against a plain ordered set, in arrival orders that split blocks
// at their end (ascending), at their front (descending) and anywhere.
TEST(StartIndex, KeepsTheOrderOfASortedSetWhateverTheArrivalOrder) {
  // The fixed seed repeats the same random order on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  const std::vector<std::function<uint64_t(uint32_t)>> orders = {
      [](uint32_t i) { return uint64_t{i} * 10; }, [](uint32_t i) { return uint64_t{100000} - i; },
      [&](uint32_t) { return uint64_t{random() % 3000}; },  // many equal starts
  };
  for (size_t order = 0; order < orders.size(); ++order) {
    SCOPED_TRACE(order);
    StartIndex index;
    std::set<Entry> expected;
    for (uint32_t id = 0; id < 5 * StartIndex::kMaxBlock; ++id) {
      const Entry entry{orders[order](id), id};
      index.Insert(entry);
      expected.insert(entry);
    }
    ASSERT_EQ(index.Size(), expected.size());
    EXPECT_TRUE(std::equal(index.begin(), index.end(), expected.begin(), expected.end()));
    EXPECT_TRUE(std::equal(std::make_reverse_iterator(index.end()), std::make_reverse_iterator(index.begin()),
                           expected.rbegin(), expected.rend()));
    // In the random order starts stay below 3000, so 5000 and 999999 lie past the last entry and
    // must give end().
    for (uint64_t start : {uint64_t{0}, uint64_t{1500}, uint64_t{2999}, uint64_t{5000}, uint64_t{999999}}) {
      auto found = index.LowerBound({start, 0});
      auto want = expected.lower_bound({start, 0});
      // end() has no entry to dereference, so this case compares iterators instead.
      if (want == expected.end())
        EXPECT_TRUE(found == index.end());
      else
        EXPECT_EQ(*found, *want);
    }
  }
}

TEST(StartIndex, ClearLeavesAnEmptyIndex) {
  StartIndex index;
  for (uint32_t id = 0; id < 2000; ++id) index.Insert({id, id});
  index.Clear();
  EXPECT_TRUE(index.Empty());
  EXPECT_TRUE(index.begin() == index.end());
  EXPECT_TRUE(index.LowerBound({0, 0}) == index.end());
  index.Insert({5, 1});
  EXPECT_EQ(index.begin()->start, 5u);
}

}  // namespace
