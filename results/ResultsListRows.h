#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/String.h"

// The rows of the results list: one folder per file type, which opens into
// range folders of kGroupSize files when the type has more, else straight
// into file rows; a range folder opens into its file rows. The columns are
// one table (ResultsListRows.cpp) that the window's design, its rows, its
// sort and the tests read: a new column is its name below, one line of the
// table and the function that makes its cell of a file row.
namespace ResultsList {

inline constexpr uint64_t kGroupSize = 100;

// The columns in their order on the screen.
enum Column { kDescriptionColumn, kSizeColumn, kIndexColumn, kCountColumn, kOffsetColumn, kColumnCount };

// What a column sorts by: the cell texts (description, index), the file's
// length (size; a folder has none and counts as 0), or the number the cell
// begins with (count, offset; a range by its first file).
enum class SortKey { Text, Length, CellNumber };

// What a file row shows. position: where the file stands among all found
// files, counted from 0.
struct FileFacts {
  const String& extension;
  uint64_t length = 0;
  uint64_t start = 0;
  uint64_t position = 0;
};

// How a column's cells show in file and type folder rows.
enum CellStyle : unsigned {
  kPlain = 0,
  kRightAligned = 1,   // numbers line up on the right
  kBoldInTypeRow = 2,  // its cell of a type folder row is bold
};

struct ColumnLayout {
  Column column;
  String (*heading)();
  const char* width;  // its share of the list's width
  SortKey sortKey;
  String (*fileCell)(const FileFacts& file);
  unsigned style;  // CellStyle flags
};

// The table, in column order.
std::span<const ColumnLayout> Columns();
// The design's heading line (TAB-separated) and widths ("40%,20%,...").
String HeadingLine();
String ColumnWidths();

// Files first to last of one type, counted from 1 in the order of their
// starts, both included.
struct Range {
  uint64_t first = 0;
  uint64_t last = 0;
  bool operator==(const Range&) const = default;
};

// The range folders of a type with `count` files; none when it opens
// straight into file rows.
std::vector<Range> RangeFolders(uint64_t count);
// A range folder's count cell ("101-200") and back.
String RangeText(const Range& range);
Range ParseRange(const String& countCell);

// A row with an index is a file row; else one whose count cell holds "-" a
// range folder; else a type folder.
enum class RowKind { TypeFolder, RangeFolder, File };
RowKind KindOfRow(const String& indexCell, const String& countCell);

// The cells of one file row, one a column.
std::vector<String> FileRow(const FileFacts& file);

SortKey SortKeyOf(int column);
uint64_t CellNumber(const String& cell);
// -1, 0 or 1. Equal values compare equal, so the sort keeps such rows in
// their order.
int CompareValues(uint64_t a, uint64_t b);

}  // namespace ResultsList
