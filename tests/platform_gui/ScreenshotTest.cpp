// The sample window and a modal question on a real X server, photographed
// from the server into the artefacts folder.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWindow>

#include "tests/support/EventLoopWait.h"
#include "SampleWindow.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/ScreenGrab.h"

namespace {

// Shows windows on an X display, waits until the server has exposed them, then saves their pixels
// as PNG files and checks the outcome. SetUp runs before each test, and its skip keeps the body
// from running where there is no X server. The sample window is captured from the test body, but
// the modal one has to be captured from a hook, because ShowModal does not return until the window
// is closed. An image is tested for null before it is saved or read.
class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnX11()) GTEST_SKIP() << "no X server (DISPLAY unset); run the tests under xvfb-run";
  }
};

TEST_F(ScreenshotTest, SampleWindowWithEveryControl) {
  // Declared before the window, which is given its address: locals are destroyed in reverse order,
  // so the bar outlives the window.
  MenuBar bar;
  Menu* file = bar.Append("FileMenu", "File");
  file->Append("FileOpen", "Open", "Cmd+O");
  bar.Append("EditMenu", "Edit")->Append("EditSelectAll", "Select All", "Cmd+A");
  bar.Append("HelMenu", "Help")->Append("HelpMenu", "Show Help", "Cmd+?");

  auto window = Window::New<SampleWindow>();
  window->SetMenuBar(&bar);
  window->Show();
  // Nothing can be captured until the server has the window on screen, so the test stops here if
  // that does not happen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  Ref<ListBox> list = window->Get<ListBox>("ListBox1");
  // Row 0 is the "jpg" folder. Opening it runs ListBox1_ExpandRow, so its three files are in the
  // list before the sort.
  list->SetExpanded(0, true);
  // Chooses the column; Sort then does the work. Column 1 is the one ListBox1_CompareRows answers
  // for, so the byte counts decide.
  list->SetSortedColumn(1);
  list->Sort();
  // Selected after the sort, because sorting moves rows and a selection moves with its row.
  list->SetSelected(2, true);
  window->Get<CheckBox>("CheckBox1")->SetValue(true);
  // Lets the event loop run so that the changes above are painted and reach the server before the
  // capture.
  Spin(300);

  const QImage shot = GrabFromServer(*window);
  ASSERT_FALSE(shot.isNull());
  const QString path = ArtifactsDir() + "/platform_gui_sample_window.png";
  ASSERT_TRUE(shot.save(path));
  std::printf("screenshot: %s\n", qPrintable(path));

  // The canvas's masked picture reached the screen: red inside its oval,
  // the window's white where the mask hides it.
  const QPoint canvas = window->Get<Canvas>("Canvas1")->mapTo(window.get(), QPoint(0, 0));
  // (32, 32) is the middle of the 64 x 64 badge. (1, 1) lies outside the oval, which starts at 4,
  // so the window's background shows there.
  EXPECT_EQ(QColor(shot.pixel(canvas + QPoint(32, 32))), QColor(200, 30, 30));
  EXPECT_EQ(QColor(shot.pixel(canvas + QPoint(1, 1))), QColor(Qt::white));
  window->Close();
}

TEST_F(ScreenshotTest, ModalQuestionPhotographedFromItsOwnLoop) {
  // Both buttons are named PushButton3: index 1 is "Quit", the default button, and index 0 is
  // "Cancel".
  auto window = Window::New<Window>(WindowDesign{.title = "Lanternquay",
                                                 .width = 300,
                                                 .height = 240,
                                                 .resizable = false,
                                                 .frame = Frame::MovableModal,
                                                 .placement = Placement::MainScreen,
                                                 .closeBox = false,
                                                 .backColor = 0xFFFFFF},
                                    std::vector<ControlDesign>{
                                        {.name = "StaticText1",
                                         .kind = ControlKind::StaticText,
                                         .left = 10,
                                         .top = 145,
                                         .width = 280,
                                         .height = 45,
                                         .locks = Lock::All,
                                         .fontName = "SmallSystem",
                                         .align = Align::Center,
                                         .multiline = true,
                                         .caption = "Are you sure you wish to quit the program ?"},
                                        {.name = "PushButton3",
                                         .index = 1,
                                         .kind = ControlKind::PushButton,
                                         .left = 160,
                                         .top = 195,
                                         .width = 130,
                                         .height = 30,
                                         .locks = Lock::Bottom,
                                         .caption = "Quit",
                                         .isDefault = true},
                                        {.name = "PushButton3",
                                         .index = 0,
                                         .kind = ControlKind::PushButton,
                                         .left = 10,
                                         .top = 195,
                                         .width = 130,
                                         .height = 30,
                                         .locks = Lock::Bottom,
                                         .caption = "Cancel",
                                         .isCancel = true},
                                    });
  bool quit = false;
  // Closing the window is what ends ShowModal below; quit shows that it ended through this button.
  window->Get<PushButton>("PushButton3", 1)->Action = [&](PushButton&) {
    quit = true;
    window->Close();
  };
  // Declared out here so that the hook can fill it. It stays null if the window is not exposed in
  // time, which the check after ShowModal catches.
  QImage shot;
  // Photographed once the server shows it, from the modal's own loop: the
  // hook itself waits for nothing.
  TestHooks::AnswerNextModal([&](Window& modal) {
    // Takes a condition, what to do once it holds, and what to do if it does not. The window
    // handle is tested first because a widget has none until its native window is made.
    WhenReady(
        modal, [&modal] { return modal.windowHandle() && modal.windowHandle()->isExposed(); },
        [&] {
          // Raised so that no other window covers it, since the grab reads what is on the screen.
          modal.raise();
          modal.repaint();  // drawn and sent to the server now
          shot = modal.screen()->grabWindow(modal.winId()).toImage();
          // Return presses the default button, "Quit". It comes after the grab because it closes
          // the window.
          QTest::keyClick(&modal, Qt::Key_Return);
        },
        [&modal] {
          // Records the failure and still presses Return; without that the modal loop would go on
          // and the test would hang.
          ADD_FAILURE() << "the question never showed";
          QTest::keyClick(&modal, Qt::Key_Return);
        });
  });
  // Blocks until the window closes, so the hook has to be in place before this call.
  window->ShowModal();
  EXPECT_TRUE(quit);
  ASSERT_FALSE(shot.isNull());
  const QString path = ArtifactsDir() + "/platform_gui_modal_question.png";
  ASSERT_TRUE(shot.save(path));
  std::printf("screenshot: %s\n", qPrintable(path));
  // Clears the hooks so that nothing set here carries over into another test.
  TestHooks::Reset();
}

}  // namespace
