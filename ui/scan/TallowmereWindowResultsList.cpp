// The results list: type folders open into range folders or file rows made
// from the found files, columns sort by their values, and the selection
// switches the salvage button and starts the preview of a single file.
//
// File rows carry their record's id, so a file found later and inserted
// among the others never makes a row show, sort, preview or salvage another
// file.
#include "core/LogModule.h"
#include "core/StringRoutines.h"
#include "results/ResultsListRows.h"
#include "ui/scan/TallowmereWindow.h"

using namespace ResultsList;

namespace {

// Visits the records of one type (any letter case) whose running numbers lie
// in range, in the order of their starts, with their places among all
// records.
template <class Visit>
void ForEachOfType(const FoundFiles& files, const String& type, const Range& range, Visit&& visit) {
  constexpr uint32_t kUnknown = UINT32_MAX;
  uint32_t key = kUnknown;
  uint64_t position = 0, running = 0;
  for (RecordId id : files) {
    const uint64_t place = position++;
    if (key == kUnknown) {
      if (files.Type(id) != type) continue;
      key = files.TypeKey(id);
    } else if (files.TypeKey(id) != key) {
      continue;
    }
    if (++running < range.first) continue;
    if (running > range.last) break;
    visit(id, place);
  }
}

// The cell styles the table gives a new file or type folder row.
void StyleCells(ListBox& list, int row, RowKind kind) {
  for (const ColumnLayout& column : Columns()) {
    if (column.style & kRightAligned) list.SetCellAlignment(row, column.column, Align::Right);
    if (kind == RowKind::TypeFolder && (column.style & kBoldInTypeRow)) list.SetCellBold(row, column.column, true);
  }
}

}  // namespace

QTreeWidgetItem* TallowmereWindow::AddTypeRow(const String& type) {
  auto list = ListBox1();
  list->AddFolder(type);
  const int row = list->LastIndex();
  list->SetCell(row, kCountColumn, "1");
  StyleCells(*list, row, RowKind::TypeFolder);
  return list->ItemAt(row);
}

void TallowmereWindow::InitialiseResultsList() {
  Bind("ListBox1", &ListBox::Change, &TallowmereWindow::ListBox1_Change);
  Bind("ListBox1", &ListBox::CompareRows, &TallowmereWindow::ListBox1_CompareRows);
  Bind("ListBox1", &ListBox::ExpandRow, &TallowmereWindow::ListBox1_ExpandRow);
  Bind("ListBox1", &ListBox::MouseDown, &TallowmereWindow::ListBox1_MouseDown);
}

void TallowmereWindow::ListBox1_ExpandRow(ListBox& list, int row) {
  const String type = list.Cell(row, kDescriptionColumn);
  const String count = list.Cell(row, kCountColumn);
  const RowKind kind = KindOfRow(list.Cell(row, kIndexColumn), count);
  if (kind == RowKind::File) return;

  // The new rows are the opened row's children, so they follow it directly;
  // their cells are set once all are added, which spares the list a recount
  // of its rows for each.
  if (kind == RowKind::TypeFolder) {
    const uint64_t files = files_.TypeCount(type);
    const std::vector<Range> ranges = RangeFolders(files);
    if (!ranges.empty()) {
      for (size_t i = 0; i < ranges.size(); ++i) list.AddFolder(type);
      for (size_t i = 0; i < ranges.size(); ++i)
        list.SetCell(row + 1 + static_cast<int>(i), kCountColumn, RangeText(ranges[i]));
      return;
    }
    AddFileRows(list, row, type, {1, files});
  } else {
    AddFileRows(list, row, type, ParseRange(count));
  }
}

void TallowmereWindow::AddFileRows(ListBox& list, int folderRow, const String& type, const Range& range) {
  std::vector<RecordId> added;
  ForEachOfType(files_, type, range, [&](RecordId id, uint64_t position) {
    list.AddRow(FileRow({files_.Extension(id), files_.Length(id), files_.Start(id), position}));
    added.push_back(id);
  });
  for (size_t i = 0; i < added.size(); ++i) {
    const int row = folderRow + 1 + static_cast<int>(i);
    StyleCells(list, row, RowKind::File);
    list.SetRowTag(row, added[i]);
  }
}

bool TallowmereWindow::ListBox1_CompareRows(ListBox& list, int row1, int row2, int column, int& result) {
  uint64_t first = 0, second = 0;
  switch (SortKeyOf(column)) {
    case SortKey::Text:
      return false;
    case SortKey::Length: {
      // A folder has no file of its own and counts as 0.
      const RecordId a = RowRecord(row1), b = RowRecord(row2);
      first = a == kNoRecord ? 0 : files_.Length(a);
      second = b == kNoRecord ? 0 : files_.Length(b);
      break;
    }
    case SortKey::CellNumber:
      first = CellNumber(list.Cell(row1, column));
      second = CellNumber(list.Cell(row2, column));
      break;
  }
  result = CompareValues(first, second);
  return true;
}

bool TallowmereWindow::ListBox1_MouseDown(ListBox& list, int, int) {
  // Moving the scroll position away and back makes the list settle its
  // scrolling before it takes the click.
  const int position = list.ScrollPosition();
  list.SetScrollPosition(999999);
  list.SetScrollPosition(position);
  return false;
}

void TallowmereWindow::ListBox1_Change(ListBox& list) {
  const int selected = list.SelCount();
  Get<PushButton>("PushButton1")->SetEnabled(selected > 0);
  if (selected != 1) return;
  const RecordId id = RowRecord(list.ListIndex());
  if (id != kNoRecord) StartPreview(id);
}

RecordId TallowmereWindow::RowRecord(int row) const {
  const int64_t tag = ListBox1()->RowTag(row);
  if (tag < 0 || tag > static_cast<int64_t>(kNoRecord)) return kNoRecord;
  const auto id = static_cast<RecordId>(tag);
  return files_.Has(id) ? id : kNoRecord;
}

std::vector<RecordId> TallowmereWindow::RowRecords(int row) const {
  auto list = ListBox1();
  const String count = list->Cell(row, kCountColumn);
  std::vector<RecordId> records;
  switch (KindOfRow(list->Cell(row, kIndexColumn), count)) {
    case RowKind::File:
      if (const RecordId id = RowRecord(row); id != kNoRecord) records.push_back(id);
      break;
    case RowKind::RangeFolder:
      ForEachOfType(files_, list->Cell(row, kDescriptionColumn), ParseRange(count),
                    [&](RecordId id, uint64_t) { records.push_back(id); });
      break;
    case RowKind::TypeFolder:
      ForEachOfType(files_, list->Cell(row, kDescriptionColumn), {1, UINT64_MAX},
                    [&](RecordId id, uint64_t) { records.push_back(id); });
      break;
  }
  return records;
}
