// The results list's rows as pure rules: range folders, row kinds, file-row
// texts and sort values.
#include <gtest/gtest.h>

#include "results/ResultsListRows.h"

namespace {

using namespace ResultsList;

// Up to a hundred files the list is empty, so no range folders are wanted. Above that, ranges
// count from 1, include both ends, and the last stops at the count: 101 leaves the single-file
// range 101-101, while 300 ends on a full range with no empty fourth.
TEST(ResultsListRows, ATypeOpensIntoRangesOfAHundredOnlyAboveAHundred) {
  struct Case {
    uint64_t count;
    std::vector<Range> ranges;
  } cases[] = {
      {0, {}},
      {1, {}},
      {100, {}},
      {101, {{1, 100}, {101, 101}}},
      {250, {{1, 100}, {101, 200}, {201, 250}}},
      {300, {{1, 100}, {101, 200}, {201, 300}}},
  };
  for (const Case& c : cases) EXPECT_EQ(RangeFolders(c.count), c.ranges) << c.count;
  EXPECT_EQ(RangeFolders(100000).size(), 1000u);
  EXPECT_EQ(RangeFolders(100000).back(), (Range{99901, 100000}));
}

// The index cell decides first: "0" is a valid index, so that row is a file even with range text
// beside it. With the index empty, "1-100" marks a range folder and a plain count a type folder.
TEST(ResultsListRows, RangeTextsReadBackAndRowKindsFollowTheirCells) {
  EXPECT_TRUE(RangeText({101, 200}).equalsExactly("101-200"));
  EXPECT_EQ(ParseRange("101-200"), (Range{101, 200}));
  EXPECT_EQ(ParseRange("201-250"), (Range{201, 250}));

  EXPECT_EQ(KindOfRow("17", ""), RowKind::File);
  EXPECT_EQ(KindOfRow("0", "1-100"), RowKind::File);
  EXPECT_EQ(KindOfRow("", "1-100"), RowKind::RangeFolder);
  EXPECT_EQ(KindOfRow("", "250"), RowKind::TypeFolder);
}

// An empty extension and "none" in either case both leave the bare caption; inner dots, as in
// "tar.gz", stay.
TEST(ResultsListRows, FileRowTexts) {
  struct Case {
    const char* extension;
    const char* caption;
  } cases[] = {{"jpg", "File.jpg"}, {"none", "File"}, {"NONE", "File"}, {"", "File"}, {"tar.gz", "File.tar.gz"}};
  for (const Case& c : cases)
    EXPECT_TRUE(FileRow({c.extension, 1, 0, 0})[kDescriptionColumn].equalsExactly(c.caption)) << c.extension;

  // A file row leaves its count cell empty, and 1 << 40 is written in full without separators.
  const std::vector<String> row = FileRow({"pdf", 900, 1ull << 40, 12});
  ASSERT_EQ(row.size(), size_t{kColumnCount});
  EXPECT_TRUE(row[kSizeColumn].equalsExactly("900 Bytes"));
  EXPECT_TRUE(row[kIndexColumn].equalsExactly("12"));
  EXPECT_TRUE(row[kCountColumn].empty());
  EXPECT_TRUE(row[kOffsetColumn].equalsExactly("1099511627776"));
}

// The design's heading line and widths come from the table, in its order.
TEST(ResultsListRows, HeadingsAndWidthsFollowTheColumns) {
  EXPECT_TRUE(HeadingLine().equalsExactly("Description\tSize\tIndex\tCount\tOffset"));
  EXPECT_TRUE(ColumnWidths().equalsExactly("40%,20%,10%,15%,15%"));
}

TEST(ResultsListRows, ColumnsSortByTheirNumbersAndEqualValuesTie) {
  // Size sorts by length because its text would mislead: "1.0 KB" stands before "900 Bytes" as
  // text.
  EXPECT_EQ(SortKeyOf(kDescriptionColumn), SortKey::Text);
  EXPECT_EQ(SortKeyOf(kIndexColumn), SortKey::Text);
  EXPECT_EQ(SortKeyOf(kSizeColumn), SortKey::Length);
  EXPECT_EQ(SortKeyOf(kCountColumn), SortKey::CellNumber);
  EXPECT_EQ(SortKeyOf(kOffsetColumn), SortKey::CellNumber);

  // A range yields its first number, so range folders can be ordered by their first file; an empty
  // cell counts as 0.
  EXPECT_EQ(CellNumber("101-200"), 101u);
  EXPECT_EQ(CellNumber(""), 0u);
  EXPECT_EQ(CellNumber("18446744073709551615"), UINT64_MAX);

  EXPECT_EQ(CompareValues(900, 1024), -1);
  EXPECT_EQ(CompareValues(1024, 900), 1);
  EXPECT_EQ(CompareValues(7, 7), 0);
}

}  // namespace
