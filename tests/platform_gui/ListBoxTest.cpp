// The list box on its own: headings and column widths, selection, check-box
// and editable cells, per-cell painting, sorting rules, keys and clicks.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "tests/support/EventLoopWait.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Window.h"

namespace {

// Puts one list box in a small window for each case and drives it both by its own calls and by Qt
// signals, keys and clicks. ListRow makes the design, ListWindow turns it into a window, and
// List() hands back the live control, on which the tests assign handlers such as Change or
// CellAction as plain callables. Handlers with a bool result say whether they took the event or
// left it to the list. Tests that measure, paint, edit or click show the window first, so that it
// is laid out by then.
const String kTab = String::FromChar(9);

// The 420 x 320 window leaves the 400 x 300 list a margin of 10 on every side. Get finds the
// control by the name ListRow gives it, so the two strings must agree.
class ListWindow : public Window {
 public:
  explicit ListWindow(const ControlDesign& list) : Window({.title = "List", .width = 420, .height = 320}, {list}) {}
  ListBox& List() { return *Get<ListBox>("ListBox1"); }
};

// The heading text has five titles whatever the column count, so a list of one to three columns is
// given more titles than it can show.
ControlDesign ListRow(int columns, const String& widths, bool multiple = true) {
  return {.name = "ListBox1",
          .kind = ControlKind::ListBox,
          .left = 10,
          .top = 10,
          .width = 400,
          .height = 300,
          .columnCount = columns,
          .columnWidths = widths,
          .heading = "Description" + kTab + "Size" + kTab + "Index" + kTab + "Count" + kTab + "Offset",
          .hasHeading = true,
          .hierarchical = true,
          .multipleSelection = multiple,
          .scrollVertical = true};
}

TEST(ListBoxTest, HeadingsAndColumnWidthsComeFromTheDesign) {
  // A blank entry takes what the others leave: ",15%" gives 1 - 0.15 = 0.85 to column 0. With no
  // widths at all the columns share equally.
  struct Case {
    int columns;
    const char* widths;
    // One share per column, since the loop below indexes this by column number.
    std::vector<double> shares;  // of the list's inner width
  } cases[] = {
      {5, "40%,20%,10%,15%,15%", {0.40, 0.20, 0.10, 0.15, 0.15}},
      {2, ",15%", {0.85, 0.15}},
      {3, "", {1 / 3.0, 1 / 3.0, 1 / 3.0}},
  };
  for (const Case& c : cases) {
    auto window = Window::New<ListWindow>(ListRow(c.columns, c.widths));
    window->Show();
    ListBox& list = window->List();
    EXPECT_EQ(list.ColumnCount(), c.columns);
    EXPECT_EQ(list.Heading(0), "Description");
    if (c.columns > 1) {
      EXPECT_EQ(list.Heading(1), "Size");
    }
    // The viewport is the area inside the frame, so the shares are taken from it and not from the
    // design's 400. Sections are whole pixels, hence the tolerance of 1.5.
    const double inner = list.viewport()->width();
    for (int column = 0; column < c.columns; ++column) {
      EXPECT_NEAR(list.header()->sectionSize(column), inner * c.shares[column], 1.5)
          << c.widths << " column " << column;
    }
    window->Close();
  }
}

TEST(ListBoxTest, SelectionByRowAndChangeEvents) {
  auto window = Window::New<ListWindow>(ListRow(5, ""));
  ListBox& list = window->List();
  int changes = 0;
  list.Change = [&](ListBox&) { ++changes; };
  // -1 stands for "no row" in both calls while the list is empty.
  EXPECT_EQ(list.ListIndex(), -1);
  EXPECT_EQ(list.LastIndex(), -1);
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) list.AddRow(name);
  EXPECT_EQ(list.LastIndex(), 5);

  // SetSelected adds to the selection and keeps what was there, so rows 3 and 5 end up selected
  // together. This needs multipleSelection, which ListRow turns on by default.
  list.SetSelected(3, true);
  list.SetSelected(5, true);
  EXPECT_EQ(list.SelCount(), 2);
  EXPECT_EQ(list.ListIndex(), 3) << "the first selected row";
  // SetListIndex replaces the selection: 3 and 5 give way to 4 alone, and -1 then clears it.
  list.SetListIndex(4);
  EXPECT_EQ(list.SelCount(), 1);
  EXPECT_TRUE(list.Selected(4));
  list.SetListIndex(-1);
  EXPECT_EQ(list.SelCount(), 0);
  // Four calls above alter the selection: two SetSelected and two SetListIndex. The bound is a
  // minimum, so a replacing call may raise more than one event.
  EXPECT_GE(changes, 4);

  // Rows below a removed one move up: "a" goes, "b" becomes row 0 and six rows become five.
  list.RemoveRow(0);
  EXPECT_EQ(list.ListCount(), 5);
  EXPECT_EQ(list.Cell(0, 0), "b");
  EXPECT_EQ(list.Cell(0, 9), "") << "a column the list lacks";
  EXPECT_EQ(list.Cell(99, 0), "") << "a row the list lacks";
  list.DeleteAllRows();
  EXPECT_EQ(list.ListCount(), 0);
  EXPECT_EQ(list.LastIndex(), -1);
}

TEST(ListBoxTest, CheckBoxCellsRaiseCellActionOnlyOnChange) {
  auto window = Window::New<ListWindow>(ListRow(2, ""));
  window->Show();
  ListBox& list = window->List();
  list.AddRow({"one", "x"});
  list.AddRow({"two", "y"});
  // The type belongs to a single cell; the other three cells stay as they were.
  list.SetCellType(1, 1, ListBox::TypeCheckbox);
  std::vector<std::pair<int, int>> actions;
  list.CellAction = [&](ListBox&, int row, int column) { actions.emplace_back(row, column); };

  list.SetCellCheck(1, 1, true);  // by code: no event
  EXPECT_TRUE(list.CellCheck(1, 1));
  // Changing the Qt item directly goes past SetCellCheck, so the list sees it as coming from
  // outside. This step alone accounts for the single {1, 1} expected below.
  list.ItemAt(1)->setCheckState(1, Qt::Unchecked);  // as the user's click does
  EXPECT_FALSE(list.CellCheck(1, 1));
  list.SetCell(1, 1, "renamed");  // a text change is no check change
  EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST(ListBoxTest, EditedCellsReportLosingFocusFromTheEventLoop) {
  auto window = Window::New<ListWindow>(ListRow(2, ""));
  window->Show();
  ListBox& list = window->List();
  list.AddRow({"Custom", "abc"});
  list.SetCellType(0, 0, ListBox::TypeEditable);
  std::vector<String> seen;
  // The handler reads the cell before it clears the list, so the typed text must already be stored
  // when the event arrives.
  list.CellLostFocus = [&](ListBox& l, int row, int column) {
    seen.push_back(l.Cell(row, column));
    l.DeleteAllRows();  // the handler may rebuild the list
    l.AddRow("rebuilt");
  };
  list.EditCell(0, 0);
  // Qt makes an item view's editor a child of the viewport, which is where to look for it.
  auto* editor = list.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The result is "Renamed" and not "CustomRenamed", so typing has to replace the old text.
  QTest::keyClicks(editor, "Renamed");
  QTest::keyClick(editor, Qt::Key_Return);
  // The event comes later from the event loop, not within the key press, so the test must wait
  // before it compares.
  ASSERT_TRUE(WaitFor([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, std::vector<String>{"Renamed"});
  EXPECT_EQ(list.Cell(0, 0), "rebuilt");
}

TEST(ListBoxTest, CellPaintingHandlersReplaceTheListsOwnDrawing) {
  ControlDesign row = ListRow(2, "");
  row.hasHeading = false;
  row.rowHeight = 40;
  auto window = Window::New<ListWindow>(row);
  window->Show();
  ListBox& list = window->List();
  list.AddRow({"a", "b"});
  // Coordinates start at the cell's own corner. Returning false for column 0 leaves that cell to
  // the list's own drawing.
  list.CellBackgroundPaint = [](ListBox&, Graphics& g, int, int column) {
    if (column != 1) return false;
    g.ForeColor = RGB(0, 128, 0);
    g.FillRect(0, 0, g.Width(), g.Height());
    return true;
  };
  list.CellTextPaint = [](ListBox&, Graphics& g, int, int column, int, int) {
    if (column != 1) return false;
    g.ForeColor = RGB(255, 0, 0);
    g.FillRect(0, 0, 8, 8);
    return true;
  };
  list.SetListIndex(0);  // our background wins over the selection colour
  // The grab, visualItemRect and sectionPosition share the viewport's coordinates while the list
  // is not scrolled, so they can be added without conversion.
  const QImage shot = list.viewport()->grab().toImage();
  const QRect cell = list.visualItemRect(list.ItemAt(0));
  const int secondColumn = list.header()->sectionPosition(1);
  EXPECT_EQ(cell.height(), 40);
  // The text handler's 8 x 8 square covers offset 4 but not offset 20. Red at the first and green
  // at the second show that text is painted after, and over, the background.
  EXPECT_EQ(QColor(shot.pixel(secondColumn + 4, cell.top() + 4)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(secondColumn + 20, cell.top() + 20)), QColor(0, 128, 0));
}

TEST(ListBoxTest, SortFallsBackToTextIgnoringCaseAndHeadingClicksTurnIt) {
  auto window = Window::New<ListWindow>(ListRow(3, ""));
  window->Show();
  ListBox& list = window->List();
  for (const char* name : {"beta", "Alpha", "gamma", "alpha2", "10", "9"}) list.AddRow(name);
  auto column0 = [&] {
    std::vector<String> texts;
    for (int row = 0; row < list.ListCount(); ++row) texts.push_back(list.Cell(row, 0));
    return texts;
  };
  // Column 0 gets no answer from the handler: plain text, so 10 before 9.
  list.CompareRows = [](ListBox&, int, int, int column, int&) { return column == 99; };
  list.SetSelected(2, true);  // gamma
  // Emits the header's own signal, which stands in for a mouse click on the heading.
  list.header()->sectionClicked(0);
  EXPECT_EQ(column0(), (std::vector<String>{"10", "9", "Alpha", "alpha2", "beta", "gamma"}));
  // "gamma" starts as row 2 and sorts to row 5, so a selection kept by row number would fail here.
  EXPECT_TRUE(list.Selected(5)) << "the selection moves with its row";
  list.header()->sectionClicked(0);  // again: the other way round
  EXPECT_EQ(column0(), (std::vector<String>{"gamma", "beta", "alpha2", "Alpha", "9", "10"}));
  EXPECT_EQ(list.ColumnSortDirection(0), -1);
}

// Single selection, with 200 rows so that the list is much taller than its viewport.
TEST(ListBoxTest, KeysClicksAndScrolling) {
  auto window = Window::New<ListWindow>(ListRow(1, "", false));
  window->Show();
  ListBox& list = window->List();
  for (int i = 0; i < 200; ++i) list.AddRow(String::FromInt(i));
  std::vector<String> keys;
  list.KeyDown = [&](ListBox&, const String& key) {
    keys.push_back(key);
    // True takes the key, so the list does nothing more with "a"; the Down key gets false and
    // moves the selection from row 0 to row 1.
    return key == "a";
  };
  list.SetListIndex(0);
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_A);
  QTest::keyClick(&list, Qt::Key_Down);  // not consumed: the list moves on
  EXPECT_EQ(keys, (std::vector<String>{"a", String::FromChar(31)}));
  EXPECT_EQ(list.ListIndex(), 1);

  list.CellClick = [](ListBox&, int row, int, int, int) { return row == 2; };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.ItemAt(2)).center());
  EXPECT_EQ(list.ListIndex(), 1) << "a click the handler took selects nothing";
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.ItemAt(3)).center());
  EXPECT_EQ(list.ListIndex(), 3);

  // Asks for far more than 200 rows can need; the check requires just that the list has moved well
  // down.
  list.SetScrollPosition(999999);
  const int bottom = list.ScrollPosition();
  EXPECT_GT(bottom, 100);
  list.SetScrollPosition(0);
  EXPECT_EQ(list.ScrollPosition(), 0);
}

}  // namespace
