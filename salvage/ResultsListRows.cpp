/*
 * Works out the rows of the results list: how a long list is split into range folders, what the
 * cells say and how columns are compared. A row's kind and range are read back from its cell
 * texts, so the code that writes those texts and the code that reads them must agree.
 */
#include "salvage/ResultsListRows.h"

#include <QString>
#include <algorithm>

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"

namespace ResultsList {

namespace {

const String kRangeSeparator = "-";
const String kNoExtension = "none";

}  // namespace

std::vector<Range> RangeFolders(uint64_t count) {
  std::vector<Range> ranges;
  if (count <= kGroupSize) return ranges;
  // Rounded up for a last, partly filled group: with groups of 100, 250 files give 1-100, 101-200
  // and 201-250.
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
  // The index cell is tested first, so a file row is recognised whatever its count cell holds.
  if (!indexCell.empty()) return RowKind::File;
  if (countCell.findExact(kRangeSeparator) > 0) return RowKind::RangeFolder;
  return RowKind::TypeFolder;
}

FileRowTexts FileRow(const String& extension, uint64_t length, uint64_t start, uint64_t position) {
  FileRowTexts row;
  row.caption = gKestrelmoorLanguageStrings::kCaption_FileResult();
  // Extensions come from the scanner as Mac Roman bytes; the caption is
  // UTF-8, like the text it is joined to.
  if (!extension.empty() && extension != kNoExtension)
    row.caption += "." + String::FromQString(extension.withEncoding(TextEncoding::MacRoman).toQString());
  row.size = gKestrelmoorGlobals1::Str_FormatByteCount(static_cast<double>(length));
  row.index = gKestrelmoorGlobals1::Str_Num(position);
  row.offset = gKestrelmoorGlobals1::Str_Num(start);
  return row;
}

SortKey SortKeyOf(int column) {
  switch (column) {
    // This cell shows a formatted byte count, so sorting goes by the length itself.
    case kSizeColumn:
      return SortKey::Length;
    case kCountColumn:
    case kOffsetColumn:
      return SortKey::CellNumber;
    default:
      return SortKey::Text;
  }
}

uint64_t CellNumber(const String& cell) { return cell.toUInt64(); }

// Compares instead of subtracting, because 3 - 5 in unsigned numbers wraps to a huge value.
int CompareValues(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace ResultsList
