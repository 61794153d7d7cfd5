/*
 * Presents a tree widget as a list whose rows are numbered from 0 in display order, counting the
 * children of expanded folders. Row methods turn a number into an item through ItemAt, which
 * relies on a cached numbering; code that adds, removes or moves items calls Changed() so that
 * Rebuild works the numbers out again. Tree signals and input events become the list's own events,
 * whose handlers may call back into the list. A folder's children are added while its ExpandRow
 * handler runs and deleted when it collapses.
 */
#include "platform/gui/ListBox.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <map>

namespace {
// Per-cell data kept on the items.
constexpr int kTypeRole = Qt::UserRole + 1;
// Second copy of the check state beside Qt's own. The itemChanged handler compares the two to
// recognise a user's click, and the value can be set before the cell becomes a checkbox.
constexpr int kCheckRole = Qt::UserRole + 2;
constexpr int kFolderRole = Qt::UserRole + 3;
constexpr int kRowTagRole = Qt::UserRole + 4;
}  // namespace

// Paints cells in two stages, background then text, each of which a handler may take over, and
// remembers which cell is being edited so that the list can report the end of the edit.
class ListBoxDelegate : public QStyledItemDelegate {
 public:
  explicit ListBoxDelegate(ListBox* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!list_->CellBackgroundPaint.IsBound() && !list_->CellTextPaint.IsBound()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const int row = list_->RowOf(list_->itemFromIndex(index));
    const int column = index.column();
    const QRect cell = option.rect;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();

    // Runs one painting handler with the painter moved onto the cell.
    auto inCell = [&](auto&& handler) {
      bool done = false;
      // The handler sees the cell's top left corner as 0,0 and cannot draw outside the cell. For a
      // cell at 40,60 that is 80 wide, x runs from 0 to 80.
      painter->save();
      painter->translate(cell.topLeft());
      painter->setClipRect(QRect(0, 0, cell.width(), cell.height()));
      Graphics g(painter, cell.width(), cell.height());
      // If the handler throws, done stays false and the standard drawing takes its place.
      EventGuard::Run([&] { done = handler(g); });
      painter->restore();
      return done;
    };
    const bool background = inCell([&](Graphics& g) { return list_->CellBackgroundPaint(*list_, g, row, column); });
    if (background) {
      // The handler has drawn its own background, so the standard text drawing must not put a
      // selection or hover highlight over it.
      opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    } else {
      style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    }
    // Centres the text roughly by its ascent: a cell 20 high with an ascent of 12 gives (20 + 12)
    // / 2 - 1 = 15.
    const int baseline = (cell.height() + QFontMetrics(opt.font).ascent()) / 2 - 1;
    const bool text = inCell([&](Graphics& g) { return list_->CellTextPaint(*list_, g, row, column, 2, baseline); });
    if (!text) {
      // The background is already painted; an item brush drawn now would cover it.
      opt.backgroundBrush = Qt::NoBrush;
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (list_->rowHeight_ > 0) size.setHeight(list_->rowHeight_);
    return size;
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QTreeWidgetItem* item = list_->itemFromIndex(index);
    // Qt's editable flag covers a whole row, so the column's own type decides here. Returning no
    // editor keeps the other cells of the row from being edited.
    if (!item || item->data(index.column(), kTypeRole).toInt() != ListBox::TypeEditable) return nullptr;
    editing_ = {list_->RowOf(item), index.column()};
    return QStyledItemDelegate::createEditor(parent, option, index);
  }

  // Row and column of the open editor, or -1,-1 when there is none. Mutable because Qt's
  // createEditor is const.
  mutable std::pair<int, int> editing_{-1, -1};

 private:
  ListBox* list_;
};

ListBox::ListBox(QWidget* parent) : ControlOf(parent), delegate_(new ListBoxDelegate(this)) {
  setItemDelegate(delegate_);
  setRootIsDecorated(false);
  // Lets the tree apply one row height throughout, so rows cannot differ in height.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::SelectedClicked);
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  directions_.assign(1, 1);

  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { EventGuard::Run([this] { Change(*this); }); });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // The children now count as rows, so the old numbering must go before RowOf is asked.
    Changed();
    if (quiet_) return;
    QTreeWidgetItem* outer = expanding_;
    // While the handler runs, Place puts added rows under this folder. The previous value is kept
    // because a handler may expand a further folder, and rows added after that belong to the outer
    // one again.
    expanding_ = item;
    const int row = RowOf(item);
    EventGuard::Run([&] { ExpandRow(*this, row); });
    expanding_ = outer;
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    Changed();
    if (quiet_) return;
    // A collapsed folder keeps no children, so the next ExpandRow handler starts with an empty
    // folder and does not add its rows twice.
    qDeleteAll(item->takeChildren());
    Changed();
    const int row = RowOf(item);
    EventGuard::Run([&] { CollapseRow(*this, row); });
  });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (item->data(column, kTypeRole).toInt() != TypeCheckbox) return;
    const bool now = item->checkState(column) == Qt::Checked;
    // itemChanged also fires for text, font and other data. Only a difference from the stored
    // state counts as a click: ticking an unticked box gives true against false, so true is stored
    // and CellAction is raised.
    if (item->data(column, kCheckRole).toBool() == now) return;
    {
      // Storing the copy would itself raise itemChanged and enter this handler again.
      const QSignalBlocker quiet(this);
      item->setData(column, kCheckRole, now);
    }
    const int row = RowOf(item);
    EventGuard::Run([&] { CellAction(*this, row, column); });
  });
  // Editing ends after the view has stored the text; the handler runs from
  // the event loop, so it may rebuild the list.
  connect(delegate_, &QAbstractItemDelegate::closeEditor, this, [this] {
    // The position is copied and cleared now, because another edit may start before the timer
    // runs. Having the list as the timer's context drops the call if the list is destroyed first.
    const int row = delegate_->editing_.first, column = delegate_->editing_.second;
    delegate_->editing_ = {-1, -1};
    if (row < 0) return;
    QTimer::singleShot(0, this, [this, row, column] { EventGuard::Run([&] { CellLostFocus(*this, row, column); }); });
  });
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // Clicking the sorted column again reverses it, while another column keeps the direction it
    // had. After two clicks column 2 is descending; a click on column 0 and then on 2 sorts column
    // 2 descending again.
    if (column == sortedColumn_) SetColumnSortDirection(column, -ColumnSortDirection(column));
    sortedColumn_ = column;
    EventGuard::Run([this] { Sort(); });
  });
}

ListBox::~ListBox() = default;

void ListBox::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  hierarchical_ = design.hierarchical;
  setRootIsDecorated(design.hierarchical);
  // Comes before the heading and the widths, since both are fitted to the number of columns.
  SetColumnCount(std::max(1, design.columnCount));
  SetHeading(design.heading);
  header()->setVisible(design.hasHeading);
  header()->setSectionResizeMode(design.resizableColumns ? QHeaderView::Interactive : QHeaderView::Fixed);
  setSelectionMode(design.multipleSelection ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
  setVerticalScrollBarPolicy(design.scrollVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(design.scrollHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setAttribute(Qt::WA_MacShowFocusRect, design.focusRing);
  setDragEnabled(design.dragRows);
  SetDefaultRowHeight(design.rowHeight);
  SetColumnWidths(design.columnWidths);
  if (!design.caption.empty()) {
    // The caption holds the initial rows, separated by character 13, so "A", that character and
    // "B" give two rows.
    for (int n = 1; n <= design.caption.countFields(String::FromChar(13)); ++n) {
      AddRow(design.caption.nthField(String::FromChar(13), n));
    }
  }
}

// --- rows ------------------------------------------------------------------

void ListBox::Rebuild() const {
  // Numbers the rows by walking the tree depth first, going into expanded items only, and does
  // nothing while the last numbering still holds. With A expanded over a1 and a2, followed by B,
  // the rows are A 0, a1 1, a2 2 and B 3; with A collapsed, B is 1.
  if (rowsValid_) return;
  rows_.clear();
  rowOf_.clear();
  std::vector<QTreeWidgetItem*> stack;
  // Items are pushed last to first, so that they come off the stack in display order.
  for (int i = topLevelItemCount() - 1; i >= 0; --i) stack.push_back(topLevelItem(i));
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    stack.pop_back();
    rowOf_.insert(item, static_cast<int>(rows_.size()));
    rows_.push_back(item);
    if (item->isExpanded()) {
      for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
    }
  }
  rowsValid_ = true;
}

// Gives nullptr for a row out of range, which callers use to ignore bad row numbers. A row number
// holds only until rows are added, removed, moved, expanded or collapsed.
QTreeWidgetItem* ListBox::ItemAt(int row) const {
  Rebuild();
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[row];
}

// Gives -1 for an item that is not displayed, such as one inside a collapsed parent.
int ListBox::RowOf(const QTreeWidgetItem* item) const {
  Rebuild();
  return rowOf_.value(item, -1);
}

QTreeWidgetItem* ListBox::NewItem(const String& text, bool folder) {
  auto* item = new QTreeWidgetItem();
  item->setText(0, text.toQString());
  item->setData(0, kFolderRole, folder);
  // Shows the expander although the folder is still empty; without it the user could not open the
  // folder and have it filled.
  if (folder) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

// Appends to the folder being expanded, if there is one, else to the top level. The tree owns the
// item from here on.
void ListBox::Place(QTreeWidgetItem* item) {
  if (expanding_)
    expanding_->addChild(item);
  else
    addTopLevelItem(item);
  lastAdded_ = item;
  Changed();
}

void ListBox::AddRow(const String& text) { Place(NewItem(text, false)); }

void ListBox::AddRow(const std::vector<String>& cells) {
  QTreeWidgetItem* item = NewItem(cells.empty() ? String() : cells[0], false);
  // The item is filled before it joins the tree, so setting its texts raises no itemChanged.
  for (size_t c = 1; c < cells.size(); ++c) item->setText(static_cast<int>(c), cells[c].toQString());
  Place(item);
}

void ListBox::AddFolder(const String& text) { Place(NewItem(text, true)); }

void ListBox::InsertRow(int row, const String& text) {
  // The new row becomes a sibling of the row it displaces, at the same depth. If row 1 is the
  // first child of row 0, inserting at 1 makes a new first child and the old one becomes row 2. A
  // row out of range appends instead.
  QTreeWidgetItem* before = ItemAt(row);
  if (!before) {
    AddRow(text);
    return;
  }
  QTreeWidgetItem* item = NewItem(text, false);
  if (QTreeWidgetItem* parent = before->parent())
    parent->insertChild(parent->indexOfChild(before), item);
  else
    insertTopLevelItem(indexOfTopLevelItem(before), item);
  lastAdded_ = item;
  Changed();
}

void ListBox::RemoveRow(int row) {
  QTreeWidgetItem* item = ItemAt(row);
  if (!item) return;
  if (item == lastAdded_) lastAdded_ = nullptr;
  Changed();
  delete item;
  // Deleting can change the selection, and a Change handler may then ask for row numbers while the
  // item is going. This second call discards any numbering made in between.
  Changed();
}

void ListBox::DeleteAllRows() {
  lastAdded_ = nullptr;
  Changed();
  clear();
  Changed();
}

int ListBox::ListCount() const {
  Rebuild();
  return static_cast<int>(rows_.size());
}

int ListBox::LastIndex() const { return lastAdded_ ? RowOf(lastAdded_) : -1; }

bool ListBox::RowIsFolder(int row) const {
  QTreeWidgetItem* item = ItemAt(row);
  return item && item->data(0, kFolderRole).toBool();
}

// Counts the parents: 0 for a top-level row, and also for a row that does not exist.
int ListBox::RowDepth(int row) const {
  int depth = 0;
  for (QTreeWidgetItem* item = ItemAt(row); item && item->parent(); item = item->parent()) ++depth;
  return depth;
}

bool ListBox::Expanded(int row) const {
  QTreeWidgetItem* item = ItemAt(row);
  return item && item->isExpanded();
}

void ListBox::SetExpanded(int row, bool expanded) {
  QTreeWidgetItem* item = ItemAt(row);
  // Only folders respond. A real change goes through the tree's signals, so ExpandRow or
  // CollapseRow is raised just as for a user's click.
  if (!item || !item->data(0, kFolderRole).toBool() || item->isExpanded() == expanded) return;
  item->setExpanded(expanded);
}

int64_t ListBox::RowTag(int row) const {
  QTreeWidgetItem* item = ItemAt(row);
  const QVariant tag = item ? item->data(0, kRowTagRole) : QVariant();
  // An unset tag reads as -1, the same as a stored -1 or a missing row.
  return tag.isValid() ? tag.toLongLong() : -1;
}

void ListBox::SetRowTag(int row, int64_t tag) {
  if (QTreeWidgetItem* item = ItemAt(row)) item->setData(0, kRowTagRole, QVariant::fromValue<qlonglong>(tag));
}

// --- cells -----------------------------------------------------------------

String ListBox::Cell(int row, int column) const {
  QTreeWidgetItem* item = ItemAt(row);
  if (!item || column < 0 || column >= columnCount()) return String();
  return String::FromQString(item->text(column));
}

void ListBox::SetCell(int row, int column, const String& text) {
  QTreeWidgetItem* item = ItemAt(row);
  if (!item || column < 0 || column >= columnCount()) return;
  item->setText(column, text.toQString());
}

void ListBox::SetCellAlignment(int row, int column, Align align) {
  QTreeWidgetItem* item = ItemAt(row);
  if (!item) return;
  Qt::Alignment a = align == Align::Right ? Qt::AlignRight : align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
  item->setTextAlignment(column, a | Qt::AlignVCenter);
}

bool ListBox::CellBold(int row, int column) const {
  QTreeWidgetItem* item = ItemAt(row);
  return item && column >= 0 && column < columnCount() && item->font(column).bold();
}

void ListBox::SetCellBold(int row, int column, bool bold) {
  QTreeWidgetItem* item = ItemAt(row);
  if (!item || column < 0 || column >= columnCount()) return;
  QFont font = item->font(column);
  font.setBold(bold);
  item->setFont(column, font);
}

int ListBox::CellTypeOf(int row, int column) const {
  QTreeWidgetItem* item = ItemAt(row);
  return item ? item->data(column, kTypeRole).toInt() : TypeDefault;
}

void ListBox::SetCellType(int row, int column, int type) {
  QTreeWidgetItem* item = ItemAt(row);
  if (!item) return;
  // Keeps the itemChanged handler from taking these settings for a user's click.
  const QSignalBlocker quiet(this);
  item->setData(column, kTypeRole, type);
  if (type == TypeCheckbox) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Takes over a state that SetCellCheck stored earlier, so type and check may be set in either
    // order.
    item->setCheckState(column, item->data(column, kCheckRole).toBool() ? Qt::Checked : Qt::Unchecked);
  }
  if (type == TypeEditable) item->setFlags(item->flags() | Qt::ItemIsEditable);
}

bool ListBox::CellCheck(int row, int column) const {
  QTreeWidgetItem* item = ItemAt(row);
  return item && item->data(column, kCheckRole).toBool();
}

// Stores the state for a cell of any type but shows a box only in a checkbox cell. With signals
// blocked, no CellAction is raised for a change made by the program.
void ListBox::SetCellCheck(int row, int column, bool checked) {
  QTreeWidgetItem* item = ItemAt(row);
  if (!item) return;
  const QSignalBlocker quiet(this);
  item->setData(column, kCheckRole, checked);
  if (item->data(column, kTypeRole).toInt() == TypeCheckbox)
    item->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
}

void ListBox::EditCell(int row, int column) {
  QTreeWidgetItem* item = ItemAt(row);
  if (!item) return;
  // The cell stays editable after this edit ends.
  if (item->data(column, kTypeRole).toInt() != TypeEditable) SetCellType(row, column, TypeEditable);
  editItem(item, column);
}

// --- selection -------------------------------------------------------------

bool ListBox::Selected(int row) const {
  QTreeWidgetItem* item = ItemAt(row);
  return item && item->isSelected();
}

void ListBox::SetSelected(int row, bool selected) {
  if (QTreeWidgetItem* item = ItemAt(row)) {
    if (selected && selectionMode() == QAbstractItemView::SingleSelection) {
      // In single selection this deselects the earlier row; selecting the item alone would add to
      // the selection.
      setCurrentItem(item);
    }
    item->setSelected(selected);
  }
}

int ListBox::SelCount() const { return static_cast<int>(selectedItems().size()); }

// Returns the topmost selected row, not the current one: with rows 2 and 5 selected it is 2, with
// none -1.
int ListBox::ListIndex() const {
  Rebuild();
  for (size_t row = 0; row < rows_.size(); ++row) {
    if (rows_[row]->isSelected()) return static_cast<int>(row);
  }
  return -1;
}

void ListBox::SetListIndex(int row) {
  QTreeWidgetItem* item = ItemAt(row);
  // A row out of range, such as -1, clears the selection.
  if (!item) {
    clearSelection();
    return;
  }
  setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollToItem(item);
}

// --- columns and sorting ---------------------------------------------------

void ListBox::SetColumnCount(int count) {
  setColumnCount(count);
  // Existing columns keep their sort direction and new ones start ascending.
  directions_.resize(count, 1);
  ApplyColumnWidths();
}

void ListBox::SetHeading(const String& tabSeparated) {
  // Labels are made to match the columns exactly. Blank padding also clears titles left by an
  // earlier, longer heading.
  QStringList labels;
  if (!tabSeparated.empty()) {
    const String tab = String::FromChar(9);
    for (int n = 1; n <= tabSeparated.countFields(tab); ++n) labels << tabSeparated.nthField(tab, n).toQString();
  }
  while (labels.size() < columnCount()) labels << QString();
  // Headings past the last column are dropped, not new columns.
  while (labels.size() > columnCount()) labels.removeLast();
  setHeaderLabels(labels);
}

String ListBox::Heading(int column) const { return String::FromQString(headerItem()->text(column)); }

void ListBox::SetColumnWidths(const String& widths) {
  columnWidths_ = widths;
  ApplyColumnWidths();
}

// Fits the columns to the width: numbers are pixels, percentages are parts of the total, and "*",
// empty or absent entries share the rest equally. With 400 pixels, four columns and "25%,*,100",
// the first and third take 100 each and the other two share 200, so they get 100 each.
void ListBox::ApplyColumnWidths() {
  const int columns = columnCount();
  if (columns <= 0) return;
  // The larger value leaves out a vertical scroll bar, so its appearing does not shrink the
  // columns.
  const int total = std::max(viewport()->width(), width() - 2 * frameWidth());
  std::vector<double> sizes(columns, -1);
  const String comma = ",";
  const int given = columnWidths_.empty() ? 0 : static_cast<int>(columnWidths_.countFields(comma));
  double used = 0;
  for (int c = 0; c < columns && c < given; ++c) {
    String width = columnWidths_.nthField(comma, c + 1).trim();
    if (width.empty() || width == "*") continue;
    sizes[c] = width.endsWith("%") ? total * width.left(width.len() - 1).toDouble() / 100.0 : width.toDouble();
    used += sizes[c];
  }
  const int rest = static_cast<int>(std::count(sizes.begin(), sizes.end(), -1.0));
  for (double& size : sizes) {
    // When the given widths already exceed the total, the sharing columns get 0 rather than a
    // negative width.
    if (size < 0) size = rest > 0 ? std::max(0.0, (total - used) / rest) : 0;
  }
  for (int c = 0; c < columns; ++c) header()->resizeSection(c, static_cast<int>(sizes[c]));
}

void ListBox::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  // Percentages and shares depend on the width, so they are worked out again. This also replaces
  // widths the user has dragged.
  ApplyColumnWidths();
}

int ListBox::ColumnSortDirection(int column) const {
  return column >= 0 && column < static_cast<int>(directions_.size()) ? directions_[column] : 1;
}

void ListBox::SetColumnSortDirection(int column, int direction) {
  if (column < 0) return;
  if (column >= static_cast<int>(directions_.size())) directions_.resize(column + 1, 1);
  directions_[column] = direction < 0 ? -1 : 1;
}

// Asks the CompareRows handler first. If it gives no answer or throws, the cell texts are compared
// without regard to case, and whatever it left in result is overwritten.
bool ListBox::Less(QTreeWidgetItem* a, QTreeWidgetItem* b, int column) {
  auto compare = [&](QTreeWidgetItem* x, QTreeWidgetItem* y) {
    int result = 0;
    bool answered = false;
    EventGuard::Run([&] { answered = CompareRows(*this, RowOf(x), RowOf(y), column, result); });
    if (!answered) {
      result = String::FromQString(x->text(column)).compareIgnoringCase(String::FromQString(y->text(column)));
    }
    return result;
  };
  // Descending order swaps the rows instead of negating the result, so ties stay ties. For 7 and 3
  // the comparison becomes 3 against 7, which is less, and 7 goes first.
  if (ColumnSortDirection(column) < 0) std::swap(a, b);
  if (compare(a, b) >= 0) return false;
  // A comparison that puts each row before the other is a tie.
  return compare(b, a) >= 0;
}

void ListBox::Sort() {
  const int column = sortedColumn_;
  // Nothing happens until a valid column has been chosen.
  if (column < 0 || column >= columnCount()) return;
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(column, ColumnSortDirection(column) < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);

  // Every comparison runs on the list as it stands, since handlers read
  // cells by row; the rows move only once all groups are sorted.
  Rebuild();
  std::vector<std::pair<QTreeWidgetItem*, std::vector<QTreeWidgetItem*>>> groups;
  // Rows are sorted only among siblings, one group per parent, so children stay with their folder.
  // The invisible root stands for the parent of the top-level rows.
  std::vector<QTreeWidgetItem*> parents{invisibleRootItem()};
  for (QTreeWidgetItem* item : rows_) {
    if (item->isExpanded() && item->childCount() > 0) parents.push_back(item);
  }
  for (QTreeWidgetItem* parent : parents) {
    std::vector<QTreeWidgetItem*> children;
    for (int i = 0; i < parent->childCount(); ++i) children.push_back(parent->child(i));
    std::stable_sort(children.begin(), children.end(),
                     [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return Less(a, b, column); });
    groups.emplace_back(parent, std::move(children));
  }
  // Taking items out of the tree loses their expanded and selected state, so both are noted here
  // and put back afterwards.
  std::vector<QTreeWidgetItem*> open;
  for (QTreeWidgetItem* item : rows_) {
    if (item->isExpanded()) open.push_back(item);
  }
  const QList<QTreeWidgetItem*> selection = selectedItems();
  QTreeWidgetItem* current = currentItem();
  quiet_ = true;
  {
    // Together with quiet_, this keeps the move silent. Otherwise reopening a folder would raise
    // ExpandRow and fill it again, and restoring the selection would raise Change.
    const QSignalBlocker block(this);
    for (auto& [parent, children] : groups) {
      // Detaches the children without deleting them, so the noted item pointers remain usable.
      parent->takeChildren();
      parent->addChildren(QList<QTreeWidgetItem*>(children.begin(), children.end()));
    }
    for (QTreeWidgetItem* item : open) item->setExpanded(true);
    // NoUpdate moves the current item without touching the selection, which is restored
    // separately.
    if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selection) item->setSelected(true);
  }
  quiet_ = false;
  Changed();
  viewport()->update();
}

int ListBox::ScrollPosition() const { return verticalScrollBar()->value(); }

void ListBox::SetScrollPosition(int row) {
  // The bar counts in rows because the list scrolls per item. With a maximum of 12, asking for row
  // 50 scrolls to 12.
  verticalScrollBar()->setValue(std::clamp(row, 0, std::max(0, verticalScrollBar()->maximum())));
}

void ListBox::SetDefaultRowHeight(int height) {
  rowHeight_ = height;
  // Makes the tree ask the delegate for sizes again; a height of 0 or less leaves the standard
  // size.
  doItemsLayout();
}

// --- input -----------------------------------------------------------------

void ListBox::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  bool taken = false;
  // Mouse events arrive relative to the viewport, but MouseDown gets list coordinates. With the
  // viewport 24 pixels below the list's top, a click at y 5 is reported as 29.
  const QPoint inList = viewport()->mapTo(this, at);
  EventGuard::Run([&] { taken = MouseDown(*this, inList.x(), inList.y()); });
  // A press the handler takes never reaches the tree, so it neither selects a row nor starts an
  // edit.
  if (taken) return;
  // Looked up after MouseDown, whose handler may have changed the rows. CellClick then gets the
  // position relative to the cell's top left corner.
  if (QTreeWidgetItem* item = itemAt(at)) {
    const int column = columnAt(at.x());
    const QRect cell = visualRect(indexFromItem(item, column));
    bool consumed = false;
    const int row = RowOf(item);
    EventGuard::Run([&] { consumed = CellClick(*this, row, column, at.x() - cell.left(), at.y() - cell.top()); });
    if (consumed) return;
  }
  QTreeWidget::mousePressEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The tree acts first, so the handler sees the selection as the double click left it.
  QTreeWidget::mouseDoubleClickEvent(event);
  EventGuard::Run([&] { DoubleClick(*this); });
}

void ListBox::keyPressEvent(QKeyEvent* event) {
  bool consumed = false;
  const String key = KeyString(event);
  EventGuard::Run([&] { consumed = KeyDown(*this, key); });
  // Keys the handler leaves alone, or fails on, keep their standard use, such as moving with the
  // arrows.
  if (!consumed) QTreeWidget::keyPressEvent(event);
}
