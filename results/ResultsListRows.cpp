/*
 * Defines the columns of the results list in one table, kColumns, and derives from it the heading
 * line, the width list, the cells of a file row and the sort key of a column. Rows are told apart
 * by their cell texts alone: RangeText writes a range into the count cell, KindOfRow recognises
 * its separator and ParseRange turns the text back into numbers, so these three must agree on
 * kRangeSeparator. RangeFolders decides whether a type's files are split at all. No function here
 * keeps state between calls.
 */
#include "results/ResultsListRows.h"

#include <QString>
#include <algorithm>

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"

namespace ResultsList {

namespace {

namespace L = gKestrelmoorLanguageStrings;

const String kRangeSeparator = "-";
const String kNoExtension = "none";

String NoCell(const FileFacts&) { return String(); }

String CaptionCell(const FileFacts& file) {
  String caption = L::kCaption_FileResult();
  // Extensions come from the scanner as Mac Roman bytes; the caption is
  // UTF-8, like the text it is joined to.
  if (!file.extension.empty() && file.extension != kNoExtension)
    caption += "." + String::FromQString(file.extension.withEncoding(TextEncoding::MacRoman).toQString());
  return caption;
}

String SizeCell(const FileFacts& file) {
  return gKestrelmoorGlobals1::Str_FormatByteCount(static_cast<double>(file.length));
}

String IndexCell(const FileFacts& file) { return gKestrelmoorGlobals1::Str_Num(file.position); }

String OffsetCell(const FileFacts& file) { return gKestrelmoorGlobals1::Str_Num(file.start); }

// A file's name reads from the left, indented under its folder; sizes and
// counts line up on the right.
constexpr ColumnLayout kColumns[] = {
    {kDescriptionColumn, L::kCaption_Description, "40%", SortKey::Text, CaptionCell, kPlain},
    {kSizeColumn, L::kCaption_Size, "20%", SortKey::Length, SizeCell, kRightAligned | kBoldInTypeRow},
    {kIndexColumn, L::kCaption_Index, "10%", SortKey::Text, IndexCell, kPlain},
    {kCountColumn, L::kCaption_Count, "15%", SortKey::CellNumber, NoCell, kRightAligned},
    {kOffsetColumn, L::kCaption_Offset, "15%", SortKey::CellNumber, OffsetCell, kPlain},
};

// The table holds every column once, in the order of their names.
constexpr bool InColumnOrder() {
  for (int i = 0; i < kColumnCount; ++i)
    if (kColumns[i].column != i) return false;
  return true;
}
// SortKeyOf indexes the table by column number and Joined leaves out the separator at column 0, so
// a missing or swapped line must stop the build.
static_assert(std::size(kColumns) == kColumnCount && InColumnOrder());

String Joined(String (*part)(const ColumnLayout&), const String& separator) {
  String line;
  for (const ColumnLayout& column : kColumns) line += (column.column == 0 ? String() : separator) + part(column);
  return line;
}

}  // namespace

std::span<const ColumnLayout> Columns() { return kColumns; }

String HeadingLine() {
  return Joined([](const ColumnLayout& c) { return c.heading(); }, String::FromChar(9));
}

String ColumnWidths() {
  return Joined([](const ColumnLayout& c) { return String(c.width); }, ",");
}

std::vector<Range> RangeFolders(uint64_t count) {
  std::vector<Range> ranges;
  // Exactly kGroupSize files still open straight into file rows; 101 files make two ranges, 1-100
  // and 101-101.
  if (count <= kGroupSize) return ranges;
  // Rounds up to whole groups: 250 files give (250 + 99) / 100 = 3 ranges, the last one cut to
  // 201-250.
  ranges.reserve((count + kGroupSize - 1) / kGroupSize);
  for (uint64_t first = 1; first <= count; first += kGroupSize)
    ranges.push_back({first, std::min(count, first + kGroupSize - 1)});
  return ranges;
}

String RangeText(const Range& range) {
  return gKestrelmoorGlobals1::Str_Num(range.first) + kRangeSeparator + gKestrelmoorGlobals1::Str_Num(range.last);
}

Range ParseRange(const String& countCell) {
  return {countCell.nthField(kRangeSeparator, 1).toUInt64(), countCell.nthField(kRangeSeparator, 2).toUInt64()};
}

RowKind KindOfRow(const String& indexCell, const String& countCell) {
  // The index is tested first: a file row's count cell is empty, so without this test it would
  // pass for a type folder.
  if (!indexCell.empty()) return RowKind::File;
  if (countCell.findExact(kRangeSeparator) > 0) return RowKind::RangeFolder;
  return RowKind::TypeFolder;
}

std::vector<String> FileRow(const FileFacts& file) {
  std::vector<String> cells;
  cells.reserve(kColumnCount);
  for (const ColumnLayout& column : kColumns) cells.push_back(column.fileCell(file));
  return cells;
}

SortKey SortKeyOf(int column) {
  // A column number outside the table sorts as text instead of reading past the array.
  return column >= 0 && column < kColumnCount ? kColumns[column].sortKey : SortKey::Text;
}

uint64_t CellNumber(const String& cell) { return cell.toUInt64(); }

// Compares rather than subtracts, because an unsigned difference such as 1 - 2 wraps to a huge
// positive number.
int CompareValues(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace ResultsList
