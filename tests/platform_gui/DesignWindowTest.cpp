// The sample window made from one design table with every kind of control:
// places, group-box translation, locks, control arrays, default and cancel
// buttons, menus by name, Open order, and the list box's folders and sort.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/EventLoopWait.h"
#include "SampleWindow.h"
#include "platform/gui/Application.h"
#include "platform/gui/TestHooks.h"

namespace {

struct Geometry {
  const char* name;
  int index;
  QRect inParent;
  QPoint inWindow;
};

class DesignWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::New<SampleWindow>();
    window->Show();
  }
  void TearDown() override {
    window->Close();
    TestHooks::Reset();
  }
  QRect Rect(const char* name, int index = -1) {
    Control* control = window->FindControl(name, index);
    EXPECT_NE(control, nullptr) << name;
    return control ? control->Widget()->geometry() : QRect();
  }
  QPoint InWindow(const char* name, int index = -1) {
    return window->FindControl(name, index)->Widget()->mapTo(window->Content(), QPoint(0, 0));
  }
  std::shared_ptr<SampleWindow> window;
};

TEST_F(DesignWindowTest, ControlsSitWhereTheDesignPutsThem) {
  EXPECT_EQ(window->Width(), 520);
  EXPECT_EQ(window->Height(), 420);
  // Rows inside the group box are given in window coordinates and end up
  // in the same place on screen, measured from the group box's corner.
  const Geometry table[] = {
      {"GroupBox1", 2, QRect(10, 10, 240, 120), QPoint(10, 10)},
      {"RadioButton1", 0, QRect(10, 25, 220, 20), QPoint(20, 35)},
      {"RadioButton1", 1, QRect(10, 48, 220, 20), QPoint(20, 58)},
      {"CheckBox1", -1, QRect(10, 75, 220, 20), QPoint(20, 85)},
      {"PushButton1", 1, QRect(390, 15, 120, 28), QPoint(390, 15)},
      {"ListBox1", -1, QRect(270, 185, 240, 180), QPoint(270, 185)},
      {"Pane1", -1, QRect(10, 260, 250, 105), QPoint(10, 260)},
  };
  for (const Geometry& row : table) {
    EXPECT_EQ(Rect(row.name, row.index), row.inParent) << row.name << "(" << row.index << ")";
    EXPECT_EQ(InWindow(row.name, row.index), row.inWindow) << row.name << "(" << row.index << ")";
  }
  EXPECT_EQ(window->FindControl("CheckBox1")->Widget()->parentWidget(), window->FindControl("GroupBox1", 2)->Widget());
  // The container's own rows are in its own coordinates.
  auto* pane = window->Get<SamplePane>("Pane1").get();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->FindControl("cBar")->Widget()->geometry(), QRect(5, 30, 240, 14));
  EXPECT_EQ(pane->FindControl("cBar")->TrueWindow(), window.get());
  EXPECT_EQ(window->FindControl("cBar"), nullptr) << "a pane's controls belong to the pane";
  EXPECT_EQ(window->Get<CheckBox>("CheckBox1")->HelpTag(), "Scan byte by byte");
}

TEST_F(DesignWindowTest, LockedControlsFollowTheWindowEdges) {
  window->SetSize(620, 520);  // 100 wider, 100 higher
  ASSERT_TRUE(WaitFor([&] { return window->Width() == 620 && window->Height() == 520; }));
  const Geometry table[] = {
      {"PushButton1", 0, QRect(260, 15, 120, 28), {}},    // left, top: stays
      {"PushButton1", 1, QRect(490, 15, 120, 28), {}},    // top, right: moves right
      {"TextField1", -1, QRect(260, 55, 350, 24), {}},    // left, right: stretches
      {"ListBox1", -1, QRect(270, 185, 340, 280), {}},    // all four: grows both ways
      {"PushButton2", -1, QRect(500, 480, 110, 28), {}},  // right, bottom: moves both ways
      {"CheckBox1", -1, QRect(10, 75, 220, 20), {}},      // inside an unlocked group box
      {"Canvas1", -1, QRect(10, 185, 64, 64), {}},
  };
  for (const Geometry& row : table) EXPECT_EQ(Rect(row.name, row.index), row.inParent) << row.name;

  // A control moved by code keeps its new place through the next resize.
  window->Get<PushButton>("PushButton2")->SetLeft(450);
  window->SetSize(520, 420);
  ASSERT_TRUE(WaitFor([&] { return window->Width() == 520; }));
  EXPECT_EQ(Rect("PushButton2"), QRect(350, 380, 110, 28));
  EXPECT_EQ(Rect("ListBox1"), QRect(270, 185, 240, 180));

  // The design's minimum size holds.
  window->resize(100, 100);
  QCoreApplication::processEvents();
  EXPECT_GE(window->Width(), 400);
  EXPECT_GE(window->Height(), 300);
}

TEST_F(DesignWindowTest, ControlArrayMembersShareOneHandlerThatLearnsTheIndex) {
  std::vector<Control*> members = window->Members("PushButton1");
  ASSERT_EQ(members.size(), 2u);
  window->Get<PushButton>("PushButton1", 1)->click();
  window->Get<PushButton>("PushButton1", 0)->click();
  EXPECT_EQ(window->pressed, (std::vector<int>{1, 0}));

  Ref<PushButton> missing = window->Get<PushButton>("PushButton1", 5);
  EXPECT_FALSE(missing);
  EXPECT_THROW(missing->SetCaption("x"), NilObjectException);
  EXPECT_EQ(window->Bind("NoSuchControl", &PushButton::Action, &SampleWindow::PushButton2_Action), 0);

  // Open events: controls in creation order first, then the window.
  const std::vector<String> opens(window->log.begin(), window->log.begin() + 3);
  EXPECT_EQ(opens, (std::vector<String>{"PushButton1(0).Open", "PushButton1(1).Open", "Window.Open"}));
}

TEST_F(DesignWindowTest, ReturnPressesTheDefaultButtonAndEscapeTheCancelButton) {
  auto* field = window->Get<TextField>("TextField1").get();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_Enter);
  EXPECT_EQ(window->goPresses, 2);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(window->cancelPresses, 1);
  EXPECT_EQ(window->log.back(), "KeyDown 27") << "the window hears the key first";

  // A key the window takes leaves the buttons alone.
  window->swallowKeys = true;
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(window->goPresses, 2);
  window->swallowKeys = false;

  // A disabled or hidden default button is not pressed; a new default
  // button takes the part from the old one.
  window->Get<PushButton>("PushButton2")->SetEnabled(false);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(window->goPresses, 2);
  window->Get<PushButton>("PushButton2")->SetEnabled(true);
  window->Get<PushButton>("PushButton1", 1)->SetDefault(true);
  EXPECT_FALSE(window->Get<PushButton>("PushButton2")->Default());
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(window->pressed, std::vector<int>{1});
}

TEST_F(DesignWindowTest, MenuItemsReachHandlersByName) {
  MenuBar bar;
  Menu* file = bar.Append("FileMenu", "File");
  file->Append("FileOpen", "Open", "Cmd+O");
  file->Append("UntitledMenu1", "-");
  file->Append("FileClose", "Close", "Cmd+W");
  file->Append("FileRescan", "Rescan", "Cmd+R");
  std::vector<String> appCalls;
  bar.AddApplicationHandler("FileOpen", [&] { return appCalls.push_back("FileOpen"), true; });
  bar.AddApplicationHandler("FileClose", [&] { return appCalls.push_back("FileClose"), true; });
  window->SetMenuBar(&bar);

  EXPECT_TRUE(bar.Choose("FileOpen"));        // the window handles it
  EXPECT_TRUE(bar.Choose("FileClose"));       // the window declines, the application takes it
  EXPECT_FALSE(bar.Choose("FileRescan"));     // nobody handles it
  EXPECT_FALSE(bar.Choose("NoSuchItem"));     // bound in the window, but no item has the name
  EXPECT_FALSE(bar.Choose("UntitledMenu1"));  // a separator does nothing
  EXPECT_EQ(appCalls, std::vector<String>{"FileClose"});
  std::vector<String> windowCalls;
  for (const String& entry : window->log) {
    if (entry.startsWith("Window.File") || entry.startsWith("Window.No")) windowCalls.push_back(entry);
  }
  EXPECT_EQ(windowCalls, (std::vector<String>{"Window.FileOpen", "Window.FileClose"}));

  // The menu bar shows in the window, above the controls' area.
  EXPECT_EQ(window->Height(), 420);
  ASSERT_NE(window->menuBar(), nullptr);
  EXPECT_EQ(window->menuBar()->actions().size(), 1);

  // The shortcut works from the keyboard too.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window->Get<TextField>("TextField1").get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(std::count(window->log.begin(), window->log.end(), String("Window.FileOpen")), 2);
  window->SetMenuBar(nullptr);
  EXPECT_EQ(window->Height(), 420);
  EXPECT_EQ(window->height(), 420) << "no menu bar left above the controls";
}

TEST_F(DesignWindowTest, CanvasPaintsAndOnlyATakenPressGetsItsMouseUp) {
  auto* canvas = window->Get<Canvas>("Canvas1").get();
  QImage shot = canvas->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(32, 32)), QColor(200, 30, 30)) << "the masked picture, inside its oval";
  EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(Qt::white)) << "outside the oval the window shows through";

  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(window->canvasUps, 1);
  window->takeCanvasPress = false;
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(window->canvasUps, 1);
}

TEST_F(DesignWindowTest, ListFoldersOpenOnDemandAndSortByTheHandlersComparison) {
  auto* list = window->Get<ListBox>("ListBox1").get();
  ASSERT_EQ(list->ListCount(), 3);
  EXPECT_EQ(list->Heading(1), "Size");
  EXPECT_TRUE(list->RowIsFolder(0));
  EXPECT_FALSE(list->RowIsFolder(2));

  list->SetExpanded(0, true);  // jpg: three file rows below it
  ASSERT_EQ(list->ListCount(), 6);
  EXPECT_EQ(list->Cell(1, 1), "900 Bytes");
  EXPECT_EQ(list->RowDepth(1), 1);
  EXPECT_EQ(list->Cell(4, 0), "doc");

  list->SetExpanded(4, true);  // doc: a nested folder
  list->SetExpanded(5, true);  // old docs: two files
  ASSERT_EQ(list->ListCount(), 9);
  EXPECT_EQ(list->RowDepth(6), 2);

  // Sort by Size: by the byte counts behind the rows (5 < 900 < 1024),
  // among siblings only; the folders stay open.
  list->SetSortedColumn(1);
  list->Sort();
  std::vector<String> indexes;
  for (int row = 0; row < list->ListCount(); ++row) indexes.push_back(list->Cell(row, 2));
  EXPECT_EQ(indexes[1], "2");
  EXPECT_EQ(indexes[2], "0");
  EXPECT_EQ(indexes[3], "1");
  EXPECT_TRUE(list->Expanded(0));

  // Closing a folder drops its rows; they come back from ExpandRow.
  list->SetExpanded(0, false);
  EXPECT_EQ(list->ListCount(), 6);
  list->SetExpanded(0, true);
  EXPECT_EQ(list->ListCount(), 9);
}

}  // namespace

namespace {

TEST(DesignWindowTabOrder, TabFollowsTheDesignsTabIndexes) {
  auto window = Window::New<SampleWindow>();
  window->Show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto* field = window->Get<TextField>("TextField1").get();
  field->setFocus();
  ASSERT_TRUE(WaitFor([&] { return field->hasFocus(); }));
  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_TRUE(window->Get<PopupMenu>("PopupMenu1", 2)->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(window->Get<ListBox>("ListBox1")->hasFocus());
  window->Get<PushButton>("PushButton1", 0)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(window->Get<PushButton>("PushButton1", 1)->hasFocus());
  window->Close();
}

}  // namespace
