#pragma once

#include <cstdint>
#include <vector>

#include "platform/String.h"

// The rows of the results list: one folder per file type, which opens into
// range folders of kGroupSize files when the type has more, else straight
// into file rows; a range folder opens into its file rows. What each row's
// cells say, how a row's kind is told from them, and what each column sorts
// by.
namespace ResultsList {

inline constexpr uint64_t kGroupSize = 100;

enum Column { kDescriptionColumn = 0, kSizeColumn = 1, kIndexColumn = 2, kCountColumn = 3, kOffsetColumn = 4 };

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

// The cells of one file row. position: where the file stands among all
// found files, counted from 0.
struct FileRowTexts {
  String caption;  // "File.jpg"; "File" when the extension is "none"
  String size;
  String index;
  String offset;
};
FileRowTexts FileRow(const String& extension, uint64_t length, uint64_t start, uint64_t position);

// What a column sorts by: the cell texts (description, index), the file's
// length (size; a folder has none and counts as 0), or the number the cell
// begins with (count, offset; a range by its first file).
enum class SortKey { Text, Length, CellNumber };
SortKey SortKeyOf(int column);
uint64_t CellNumber(const String& cell);
// -1, 0 or 1. Equal values compare equal, so the sort keeps such rows in
// their order.
int CompareValues(uint64_t a, uint64_t b);

}  // namespace ResultsList
