#pragma once

#include <QHash>
#include <QTreeWidget>
#include <vector>

#include "platform/gui/Control.h"
#include "platform/gui/Graphics.h"

class ListBoxDelegate;

// A list of rows and columns, optionally hierarchical. Rows are numbered
// from 0 in the order they show, folder children included; closing a folder
// drops its rows, and opening one raises ExpandRow, whose handler adds the
// folder's rows with AddRow and AddFolder (they go into the opened folder).
//
// Sorting: a click on a heading sorts by that column (a second click turns
// the direction round). CompareRows may answer for two rows (true, with
// result below 0 when the first row goes first); otherwise the cell texts are
// compared ignoring case. Rows are only compared with their siblings. A
// comparison that answers "first goes first" both ways counts as a tie, and
// ties keep their order.
class ListBox : public ControlOf<ListBox, QTreeWidget> {
 public:
  enum CellType { TypeDefault = 0, TypeNormal = 1, TypeCheckbox = 2, TypeEditable = 3 };

  explicit ListBox(QWidget* parent);
  ~ListBox() override;

  Event<void(ListBox&)> Change;  // the selection changed
  Event<void(ListBox&, int row)> ExpandRow;
  Event<void(ListBox&, int row)> CollapseRow;
  Event<bool(ListBox&, int row1, int row2, int column, int& result)> CompareRows;
  Event<bool(ListBox&, int x, int y)> MouseDown;                       // true takes the press from the list
  Event<bool(ListBox&, const String& key)> KeyDown;                    // true consumes the key
  Event<bool(ListBox&, int row, int column, int x, int y)> CellClick;  // true: no selection
  // Per-cell painting; g covers the cell. True from the background handler
  // replaces the list's own background (selection included); true from the
  // text handler replaces its text.
  Event<bool(ListBox&, Graphics& g, int row, int column)> CellBackgroundPaint;
  Event<bool(ListBox&, Graphics& g, int row, int column, int x, int y)> CellTextPaint;
  Event<void(ListBox&, int row, int column)> CellAction;     // a check box cell changed
  Event<void(ListBox&, int row, int column)> CellLostFocus;  // editing a cell ended
  Event<void(ListBox&)> DoubleClick;

  // Rows.
  void AddRow(const String& text);
  void AddRow(const std::vector<String>& cells);
  void AddFolder(const String& text);
  void InsertRow(int row, const String& text);
  void RemoveRow(int row);
  void DeleteAllRows();
  int ListCount() const;
  int LastIndex() const;  // the row added last; -1 before any
  bool RowIsFolder(int row) const;
  int RowDepth(int row) const;  // 0 for a top-level row
  bool Expanded(int row) const;
  void SetExpanded(int row, bool expanded);  // opening raises ExpandRow
  // A number of the caller's own kept with a row (a record id, say), which
  // follows the row through sorts and rows added above it; -1 for none.
  int64_t RowTag(int row) const;
  void SetRowTag(int row, int64_t tag);

  // Cells.
  String Cell(int row, int column) const;
  void SetCell(int row, int column, const String& text);
  void SetCellAlignment(int row, int column, Align align);
  bool CellBold(int row, int column) const;
  void SetCellBold(int row, int column, bool bold);
  int CellTypeOf(int row, int column) const;
  void SetCellType(int row, int column, int type);
  bool CellCheck(int row, int column) const;
  void SetCellCheck(int row, int column, bool checked);
  void EditCell(int row, int column);

  // Selection.
  bool Selected(int row) const;
  void SetSelected(int row, bool selected);
  int SelCount() const;
  int ListIndex() const;       // the first selected row, -1 when none
  void SetListIndex(int row);  // selects only that row; -1 selects none

  // Columns.
  int ColumnCount() const { return columnCount(); }
  void SetColumnCount(int count);
  void SetHeading(const String& tabSeparated);
  String Heading(int column) const;
  // "40%,20%,10%,15%,15%", ",15%" (the rest, then 15 %), "100,*": percentages
  // of the list's width, pixels, or the rest shared by the empty and "*" ones.
  void SetColumnWidths(const String& widths);
  int SortedColumn() const { return sortedColumn_; }
  void SetSortedColumn(int column) { sortedColumn_ = column; }
  int ColumnSortDirection(int column) const;  // 1 ascending, -1 descending
  void SetColumnSortDirection(int column, int direction);
  void Sort();

  int ScrollPosition() const;  // the first row shown
  void SetScrollPosition(int row);
  int DefaultRowHeight() const { return rowHeight_; }
  void SetDefaultRowHeight(int height);

  QTreeWidgetItem* ItemAt(int row) const;
  int RowOf(const QTreeWidgetItem* item) const;

 protected:
  void ApplyDesign(const ControlDesign& design) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class ListBoxDelegate;
  QTreeWidgetItem* NewItem(const String& text, bool folder);
  void Place(QTreeWidgetItem* item);
  void Changed() { rowsValid_ = false; }
  void Rebuild() const;
  void ApplyColumnWidths();
  bool Less(QTreeWidgetItem* a, QTreeWidgetItem* b, int column);

  ListBoxDelegate* delegate_;
  QTreeWidgetItem* expanding_ = nullptr;
  QTreeWidgetItem* lastAdded_ = nullptr;
  bool quiet_ = false;  // expanding or collapsing by the list itself
  mutable bool rowsValid_ = false;
  mutable std::vector<QTreeWidgetItem*> rows_;
  mutable QHash<const QTreeWidgetItem*, int> rowOf_;
  String columnWidths_;
  int sortedColumn_ = -1;
  std::vector<int> directions_;
  int rowHeight_ = 0;
  bool hierarchical_ = false;
};
