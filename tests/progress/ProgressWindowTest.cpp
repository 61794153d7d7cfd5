/*
 * Drives the progress window through its life: opening, updates, ticks, Stop and closing. An
 * update only stores figures in the pane's texts; labels, bar and picture change when the pane's
 * timer action runs, which a test either calls by hand or waits for through the event loop.
 * Closing ends both paths, yet the window object stays readable because the fixture holds a shared
 * pointer. Stop closes the window and sets pCancelled, whereas the close box only closes it.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <array>
#include <string>

#include "FakeClocks.h"
#include "core/Pictures.h"
#include "platform/gui/Menu.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/QtApplication.h"
#include "ui/progress/ProgressPicture.h"
#include "ui/progress/ProgressWindow.h"

namespace {

class ProgressWindowTest : public ::testing::Test {
 protected:
  // Widgets need an application object, so it has to exist before a test opens its window.
  void SetUp() override { testsupport::EnsureTestApplication(); }
  void TearDown() override {
    // Many tests have already closed the window by now, so Close has to accept a second call.
    if (window) window->Close();
    TestHooks::Reset();
  }
  ProgressInfoPane& Pane() { return *window->cProgressInfoPane(); }
  std::string Value(int row) { return Pane().cData(row)->Text().toStdString(); }

  EnglishLocale english;
  FakeClocks clocks;
  std::shared_ptr<ProgressWindow> window;
};

}  // namespace

TEST_F(ProgressWindowTest, ShowsAtOnceWithTheRowCaptionsOfItsKindOfTask) {
  struct Case {
    bool data;
    const char* caption5;
    const char* caption6;
    std::array<const char*, 7> captions;
  };
  const Case cases[] = {
      {true,
       "Bad Blocks",
       "Found",
       {"Completed", "Total Size", "Remaining", "Data/Second", "Time Remaining", "Bad Blocks", "Found"}},
      {false, "", "", {"Completed", "Total Size", "Remaining", "Files/Second", "Time Remaining", "", ""}},
  };
  for (const Case& c : cases) {
    window = ProgressWindow::Open(c.data, 1000, c.caption5, c.caption6);
    EXPECT_TRUE(window->IsOpen());
    EXPECT_FALSE(window->IsModal());
    EXPECT_FALSE(window->pCancelled);
    for (int row = 0; row < 7; ++row) EXPECT_EQ(Pane().cHeader(row)->Text().toStdString(), c.captions[row]) << row;
    // Nothing reported yet, yet the figures show from the first moment.
    EXPECT_EQ(Value(0), c.data ? "0 Bytes" : "0");
    EXPECT_NE(Value(1), " ");
    EXPECT_EQ(Pane().cProgressBar()->Value(), 0);
    window->Close();
  }
  // Read after Close on purpose: the held pointer keeps the window and its controls alive.
  EXPECT_EQ(window->Title().toStdString(), "Untitled");
  EXPECT_EQ(window->Width(), 400);
  EXPECT_EQ(window->Height(), 460);
  EXPECT_EQ(window->cPushButton()->Caption().toStdString(), "Stop");
  EXPECT_EQ(window->cPushButton()->HelpTag().toStdString(), "Click here to cancel this action and close this window.");
}

TEST_F(ProgressWindowTest, UpdatesShowAtTheNextTickOnly) {
  window = ProgressWindow::Open(false, 200, "Bad Blocks", "Found", nullptr, clocks.Get());
  clocks.seconds = 2;
  window->mUpdate(20, "1", "2", "");
  clocks.seconds = 4;
  window->mUpdate(100, "3", "4", "");
  EXPECT_EQ(Value(0), "0") << "no label changes before the tick";

  // Called by hand, so the test decides when the labels change. The rate is 100 items in 4
  // seconds, or 25, and the 100 left need 4 more. The first update's texts never reach the labels,
  // and the empty status text gives way to the wall clock, which has stood still at 10:00:00.
  Pane().Timer1_Action();
  const std::array<const char*, 8> shown = {
      "100", "200", "100", "25 - (1500 per minute)", "00:00:04 (10:00:04 AM)", "3", "4", "10:00:00 AM"};
  for (int row = 0; row < 8; ++row) EXPECT_EQ(Value(row), shown[row]) << row;
  EXPECT_EQ(Pane().cProgressBar()->Maximum(), 100);
  EXPECT_EQ(Pane().cProgressBar()->Value(), 50);

  // The picture is frame 14 (50 %) under the mask of the wall-clock second.
  ASSERT_TRUE(ProgressImage(14)) << "the build's Resources folder lacks the progress pictures";
  // The mask follows the wall clock and not the steady seconds; as the test's clock stands still,
  // the expected picture can be compared pixel for pixel.
  const int mask = ProgressMaskNumber(clocks.now.toSecsSinceEpoch());
  const PicturePtr expected = ComposeProgressPicture(ProgressImage(14).get(), ProgressMask(mask));
  ASSERT_TRUE(Pane().Image());
  EXPECT_EQ(Pane().Image()->Image(), expected->Image());
}

TEST_F(ProgressWindowTest, TheCanvasShowsAPictureBeforeTheFirstTick) {
  // A total of 0 must still yield a picture, here before any tick has been run.
  window = ProgressWindow::Open(true, 0, "", "");
  ASSERT_TRUE(ProgressImage(0)) << "the build's Resources folder lacks the progress pictures";
  ASSERT_TRUE(Pane().Image());
  EXPECT_FALSE(Pane().cCanvas()->grab().toImage().isNull());
}

// On this desktop a sheet is a dialog that belongs to its window: over it,
// centred on it, titled as it, without minimise or maximise boxes and menus.
TEST_F(ProgressWindowTest, HangsFromItsWindowCentredAndTitledAsIt) {
  auto parent =
      Window::New<Window>(WindowDesign{.title = "Salvage - Stick - /dev/disk3s1", .width = 800, .height = 600});
  parent->Show();
  parent->move(100, 80);
  window = ProgressWindow::Open(true, 100, "", "", parent.get());
  EXPECT_EQ(window->Title(), parent->Title());
  const QPoint offset = window->frameGeometry().center() - parent->frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << "centred on its window";
  // The window handle exists only once the native window has been created, and the transient
  // parent can be read only through it.
  ASSERT_TRUE(window->windowHandle());
  EXPECT_EQ(window->windowHandle()->transientParent(), parent->windowHandle());
  EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  MenuBar bar;
  window->SetMenuBar(&bar);
  EXPECT_EQ(window->menuWidget(), nullptr) << "menus belong to document windows";
  window->Close();
  parent->Close();
}

TEST_F(ProgressWindowTest, TheTimerTicksOnItsOwnAndStopsAtClose) {
  window = ProgressWindow::Open(false, 10, "", "");
  window->mUpdate(3);
  // No clocks are passed and no action is called here, so the label can change only through the
  // real timer. 3 of 10 puts the bar at 30.
  EXPECT_TRUE(WaitFor([&] { return Value(0) == "3"; }));
  EXPECT_EQ(Pane().cProgressBar()->Value(), 30);

  window->Close();
  // Kept by its holder only now; updates change nothing, and nothing ticks.
  Spin(50);
  window->mUpdate(7, "x", "y", "z");
  window->mUpdate(8);
  EXPECT_EQ(Pane().Texts().Done(), 3u);
  Pane().mUpdate(9, "", "", "");  // even a pane that is still fed
  // The call above goes round the closed window straight to its pane, so one more tick could bring
  // the new figure to the label. The label staying at 3 shows that the timer has stopped.
  Spin(1500);
  EXPECT_EQ(Value(0), "3");
  EXPECT_FALSE(window->pCancelled);
}

TEST_F(ProgressWindowTest, StopByClickOrReturnCancelsAndCloses) {
  // Return has to work both when sent to the window, as for a default button, and when the button
  // itself has the focus, where the key reaches the button first.
  const std::function<void(ProgressWindow&)> presses[] = {
      [](ProgressWindow& w) { w.cPushButton()->click(); },
      [](ProgressWindow& w) { QTest::keyClick(&w, Qt::Key_Return); },
      [](ProgressWindow& w) {
        w.cPushButton()->setFocus();
        QTest::keyClick(w.cPushButton().get(), Qt::Key_Return);
      },
  };
  for (const auto& press : presses) {
    window = ProgressWindow::Open(true, 100, "", "");
    press(*window);
    EXPECT_TRUE(window->pCancelled);
    EXPECT_TRUE(window->IsClosed());
    // A task may report once more before it notices the cancellation; the closed window drops the
    // report, so the count stays at 0.
    window->mUpdate(50);
    EXPECT_EQ(Pane().Texts().Done(), 0u);
  }
}

TEST_F(ProgressWindowTest, EscapeAndTheCloseBoxDoNotCancel) {
  window = ProgressWindow::Open(true, 100, "", "");
  // Escape normally rejects a dialog, but here it must neither close the window nor cancel the
  // task.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(window->IsOpen()) << "Stop is not the cancel button";
  window->close();  // the close box
  EXPECT_TRUE(window->IsClosed());
  EXPECT_FALSE(window->pCancelled);
}
