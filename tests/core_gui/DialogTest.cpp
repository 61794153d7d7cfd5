// The message dialog: its height from the message, the one- and two-button
// forms, every way of answering it, File > Close through the shared menu
// bar, a dialog opened while another waits, and its icon.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <cmath>
#include <limits>

#include "CoreGuiSupport.h"
#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/LanguageStrings.h"
#include "core/SubAppGlobals.h"
#include "platform/gui/Menu.h"
#include "platform/gui/TestHooks.h"

using gDialogFunctions::Global_Dialog;
namespace L = gKestrelmoorLanguageStrings;

namespace {

// Closes leftover windows and clears the test hooks after each test, so a failed one leaves no
// open dialog or queued answer to the next.
class DialogTest : public ::testing::Test {
 protected:
  // A dialog nobody answers closes at once instead of hanging the test.
  void SetUp() override { TestHooks::SetCloseUnansweredModals(true); }
  void TearDown() override {
    for (Window* window : Window::OpenWindows()) window->Close();
    TestHooks::Reset();
  }
};

// Throws for another kind of modal, so a wrong window fails the test with a message rather than
// through a null pointer.
gDialogWindow& AsDialog(Window& window) {
  auto* dialog = dynamic_cast<gDialogWindow*>(&window);
  if (!dialog) throw std::runtime_error("the modal is no message dialog");
  return *dialog;
}

// What the dialog showed, read while it is open.
struct Shown {
  int height = 0;
  int labelTop = 0, labelHeight = 0;
  // First and second follow the order of Global_Dialog's captions, not the control index: the
  // first button is PushButton3 with index 1, the second the one with index 0.
  int firstLeft = 0, firstTop = 0;
  int secondLeft = 0, secondTop = 0;
  int iconLeft = 0, iconTop = 0;
  bool secondVisible = false, secondEnabled = false;
  String firstCaption, secondCaption, message, title;
  bool firstIsDefault = false;
};

// Called from inside the answer hook, while the dialog is open; the values are copied so that a
// test can compare them after Global_Dialog has returned.
Shown Read(gDialogWindow& d) {
  Shown s;
  s.height = d.Height();
  s.title = d.Title();
  Ref<StaticText> label = d.Get<StaticText>("StaticText1");
  s.labelTop = label->Top();
  s.labelHeight = label->Height();
  s.message = label->Text();
  Ref<PushButton> first = d.Get<PushButton>("PushButton3", 1);
  Ref<PushButton> second = d.Get<PushButton>("PushButton3", 0);
  s.firstLeft = first->Left();
  s.firstTop = first->Top();
  s.firstCaption = first->Caption();
  s.firstIsDefault = d.DefaultButton() == first.get();
  s.secondLeft = second->Left();
  s.secondTop = second->Top();
  s.secondCaption = second->Caption();
  s.secondVisible = second->Visible();
  s.secondEnabled = second->Enabled();
  s.iconLeft = d.Get<Canvas>("Canvas1")->Left();
  s.iconTop = d.Get<Canvas>("Canvas1")->Top();
  return s;
}

}  // namespace

TEST_F(DialogTest, HeightGrowsTwentyPixelsForEveryStartedLabelWidth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The heights follow 220 + 20 * ceil(width / 280): 280.5 starts a second label width and gives
  // 260, 1000 starts a fourth and gives 300. A negative width and NaN count as no text, and the
  // height stops at 32000.
  const struct {
    double width;
    int height;
  } cases[] = {{0, 220},    {1, 240},  {280, 240}, {280.5, 260}, {560, 260},
               {1000, 300}, {-3, 220}, {nan, 220}, {1e12, 32000}};
  for (const auto& c : cases) EXPECT_EQ(gDialogFunctions::DialogHeightForWidth(c.width), c.height) << c.width;
  EXPECT_EQ(gDialogFunctions::MessageWidth(""), 0);
  EXPECT_GT(gDialogFunctions::MessageWidth("A long message"), gDialogFunctions::MessageWidth("A"));
}

TEST_F(DialogTest, TheMessageSizesTheWindowAndTheLocksPlaceLabelAndButtons) {
  const String longMessage = L::kText_NoDevicesAvailable();
  for (const String& message : {String(""), String("Completed"), longMessage + " " + longMessage}) {
    Shown shown;
    // The answer is queued before the call, because Global_Dialog does not return until the dialog
    // has closed.
    TestHooks::AnswerNextModal([&](Window& w) {
      shown = Read(AsDialog(w));
      w.Get<PushButton>("PushButton3", 1)->Push();
    });
    EXPECT_TRUE(Global_Dialog(message));
    // For the empty message h is 220: the label runs from 145 for 25 pixels to 170, and the button
    // starts at 175. Extra height goes to the label, while the button's top keeps its distance of
    // 45 from the bottom edge.
    const int h = gDialogFunctions::DialogHeightForWidth(gDialogFunctions::MessageWidth(message));
    const std::string m = message.toStdString();
    EXPECT_EQ(shown.height, h) << m;
    EXPECT_EQ(shown.labelTop, 145) << m;
    EXPECT_EQ(shown.labelHeight, h - 195) << m;
    EXPECT_EQ(shown.firstTop, h - 45) << m;
    // A picture 128 wide centred in a window of 300 starts at (300 - 128) / 2 = 86; the same sum
    // gives 136 for the width of 400 below.
    EXPECT_EQ(shown.iconLeft, 86) << m;
    EXPECT_EQ(shown.iconTop, 9) << m;
    EXPECT_TRUE(shown.message.equalsExactly(message)) << m;
    EXPECT_EQ(shown.title, SubAppGlobals::kApplication_Name());
  }
  // Messages past one label width make the window taller.
  EXPECT_GT(gDialogFunctions::DialogHeightForWidth(gDialogFunctions::MessageWidth(longMessage + " " + longMessage)),
            240);

  // A wider window keeps the icon centred.
  auto dialog = Window::New<gDialogWindow>();
  dialog->Show();
  dialog->SetWidth(400);
  // The icon may move only once the resize is handled in the event loop, so the test waits for it.
  EXPECT_TRUE(WaitFor([&] { return dialog->Get<Canvas>("Canvas1")->Left() == 136; }))
      << dialog->Width() << " wide, icon at " << dialog->Get<Canvas>("Canvas1")->Left();
  dialog->Close();
}

// A message of several lines, as a salvage's report is, gets room for each
// line: the label is as tall as its wrapped text, and the last line is shown
// whole. A message of one line keeps the height its width gives.
TEST_F(DialogTest, EveryLineOfAMessageOfSeveralLinesIsShownWhole) {
  // Messages separate their lines by CR, character 13; two in a row make an empty line.
  const String cr = String::FromChar(13);
  const String report =
      "The salvage was stopped: the disk the files are read from stopped answering (\"/dev/loop3 holds "
      "no medium any more (0 bytes)\")." +
      cr + cr + "Files salvaged: 0 of 2." + cr + "Not begun: JPEG Image at byte 4,096, PDF Document at byte 1,048,576.";
  // Ends in one CR, and each line added below begins with another, so an empty line follows the
  // first: ten lines in all.
  String shortLines = "The salvage was stopped." + cr;
  for (const char* line : {"Files salvaged: 0 of 6.", "File1.png", "File2.png", "File3.png", "File4.png", "File5.png",
                           "File6.png", "Bad blocks met: 3."})
    shortLines += cr + line;
  const String single = L::kText_NoDevicesAvailable();
  for (const String& message : {report, shortLines, single}) {
    int labelHeight = 0, needed = 0, height = 0;
    TestHooks::AnswerNextModal([&](Window& w) {
      Ref<StaticText> label = w.Get<StaticText>("StaticText1");
      labelHeight = label->Height();
      // The height the wrapped text takes at the label's real width, asked for while the dialog is
      // open. The label may be taller than this but not shorter.
      needed = label->heightForWidth(label->Width());
      height = w.Height();
      w.Get<PushButton>("PushButton3", 1)->Push();
    });
    Global_Dialog(message);
    EXPECT_GE(labelHeight, needed) << message.toStdString();
    EXPECT_EQ(height, gDialogFunctions::DialogHeightForMessage(message));
  }
  EXPECT_EQ(gDialogFunctions::DialogHeightForMessage(single),
            gDialogFunctions::DialogHeightForWidth(gDialogFunctions::MessageWidth(single)));
  // Three lines at 20 pixels each on top of 220.
  EXPECT_EQ(gDialogFunctions::DialogHeightForMessage("a" + cr + cr + "b"), 280) << "three lines, the empty one too";
}

TEST_F(DialogTest, OneButtonFormAnswersTrueByButtonReturnAndEnterAndFalseByEscapeAndFileClose) {
  const struct {
    const char* how;
    std::function<void(Window&)> answer;
    bool expected;
  } cases[] = {
      {"OK button", [](Window& w) { w.Get<PushButton>("PushButton3", 1)->Push(); }, true},
      {"Return", [](Window& w) { QTest::keyClick(&w, Qt::Key_Return); }, true},
      {"Enter", [](Window& w) { QTest::keyClick(&w, Qt::Key_Enter); }, true},
      {"Escape with no second button", [](Window& w) { QTest::keyClick(&w, Qt::Key_Escape); }, false},
      {"File > Close", [](Window& w) { w.HandleMenu("FileClose"); }, false},
      {"another key, then Return",
       [](Window& w) {
         QTest::keyClick(&w, Qt::Key_A);
         EXPECT_TRUE(w.IsOpen()) << "a plain key leaves the dialog open";
         QTest::keyClick(&w, Qt::Key_Return);
       },
       true},
  };
  for (const auto& c : cases) {
    Shown shown;
    // Shares ownership of the dialog, so that it can still be asked for its state after
    // Global_Dialog has returned.
    std::shared_ptr<Window> seen;
    TestHooks::AnswerNextModal([&](Window& w) {
      shown = Read(AsDialog(w));
      seen = w.shared_from_this();
      c.answer(w);
    });
    EXPECT_EQ(Global_Dialog("Something happened"), c.expected) << c.how;
    // Stops here if the hook was never called, since seen would be null below.
    ASSERT_TRUE(seen) << c.how;
    EXPECT_TRUE(seen->IsClosed()) << c.how;
    EXPECT_FALSE(shown.secondVisible) << c.how;
    EXPECT_FALSE(shown.secondEnabled) << c.how;
    EXPECT_TRUE(shown.firstCaption.equalsExactly("OK")) << c.how;
    EXPECT_EQ(shown.firstLeft, 160) << c.how;
    EXPECT_TRUE(shown.firstIsDefault) << c.how;
  }
  // Each dialog has used up one queued answer; one left over would mean a call that opened no
  // dialog.
  EXPECT_EQ(TestHooks::PendingModalAnswers(), 0);
}

TEST_F(DialogTest, TheSecondButtonShowsUnlessItsCaptionIsOk) {
  // The captions ok and oK show that the comparison ignores case.
  const struct {
    String first, second;
    bool secondShown;
  } cases[] = {
      {L::kCaption_Quit(), L::kCaption_Cancel(), true},
      {"Yes", "ok", false},
      {"Yes", "oK", false},
      {L::kCaption_OK(), L::kCaption_Cancel(), true},  // the first is never compared
      {"Save", "Don't Save", true},
  };
  for (const auto& c : cases) {
    for (const bool pressFirst : {true, false}) {
      // A hidden second button cannot be pressed, so those cases run with the first button only.
      if (!c.secondShown && !pressFirst) continue;
      Shown shown;
      TestHooks::AnswerNextModal([&](Window& w) {
        shown = Read(AsDialog(w));
        w.Get<PushButton>("PushButton3", pressFirst ? 1 : 0)->Push();
      });
      const std::string label = c.first.toStdString() + "/" + c.second.toStdString();
      // The first button answers true and the second false, so the expected result is pressFirst
      // itself.
      EXPECT_EQ(Global_Dialog("Are you sure?", c.first, c.second), pressFirst) << label;
      EXPECT_EQ(shown.secondVisible, c.secondShown) << label;
      EXPECT_TRUE(shown.firstCaption.equalsExactly(c.first)) << label;
      EXPECT_EQ(shown.firstLeft, 160) << label << ": the first button stands on the right";
      EXPECT_TRUE(shown.firstIsDefault) << label;
      if (c.secondShown) {
        EXPECT_TRUE(shown.secondCaption.equalsExactly(c.second)) << label;
        EXPECT_EQ(shown.secondLeft, 10) << label;
      }
    }
  }
  // Escape answers no to a question as well.
  TestHooks::AnswerNextModal([](Window& w) { QTest::keyClick(&w, Qt::Key_Escape); });
  EXPECT_FALSE(Global_Dialog("Quit?", L::kCaption_Quit(), L::kCaption_Cancel()));
}

TEST_F(DialogTest, FileCloseFromTheApplicationsMenuBarClosesTheDialogWithNo) {
  AppBase app;
  MenuBar bar;
  bar.Append("FileMenu", "File")->Append("FileClose", "Close", "Cmd+W");
  app.SetMenuBar(&bar);

  // Both variables start at values that fail the checks below, so a hook that never runs is
  // noticed.
  MenuBar* attached = nullptr;
  bool chosen = true;
  TestHooks::AnswerNextModal([&](Window& w) {
    attached = w.GetMenuBar();
    chosen = bar.Choose("FileClose");
  });
  EXPECT_FALSE(Global_Dialog("Close me", "Yes", "No"));
  EXPECT_EQ(attached, &bar);
  EXPECT_FALSE(chosen) << "the dialog's handler leaves the command unconsumed";

  // A bar without the item: the binding is kept and nothing breaks.
  MenuBar empty;
  app.SetMenuBar(&empty);
  TestHooks::AnswerNextModal([&](Window& w) {
    // With no such item nothing is chosen and the dialog stays open, so Return still has to answer
    // it.
    EXPECT_FALSE(empty.Choose("FileClose"));
    EXPECT_TRUE(w.IsOpen());
    QTest::keyClick(&w, Qt::Key_Return);
  });
  EXPECT_TRUE(Global_Dialog("Still here"));
}

TEST_F(DialogTest, ADialogOpenedWhileAnotherWaitsReturnsFirstAndKeepsTheFront) {
  std::vector<std::string> order;
  // The hook only starts a timer and returns, so the outer dialog goes on waiting in its event
  // loop, where the timer fires. The inner dialog then opens from within that loop, on top of the
  // outer one.
  TestHooks::AnswerNextModal([&](Window& outer) {
    // A timer of the nested loop asks a second question.
    QTimer::singleShot(10, [&] {
      TestHooks::AnswerNextModal([&](Window& inner) {
        // Give activation changes time to settle: the waiting dialog must
        // not take the front back from the newer one.
        Spin(150);
        EXPECT_EQ(Window::Frontmost(), &inner);
        EXPECT_TRUE(outer.IsOpen());
        inner.Get<PushButton>("PushButton3", 0)->Push();
      });
      // This call blocks inside the timer's callback, so the outer Global_Dialog cannot return
      // before it. The inner dialog's second button gives "inner no", then the push below ends the
      // outer dialog with "outer yes".
      order.push_back(Global_Dialog("inner", "Yes", "No") ? "inner yes" : "inner no");
      outer.Get<PushButton>("PushButton3", 1)->Push();
    });
  });
  order.push_back(Global_Dialog("outer", "Yes", "No") ? "outer yes" : "outer no");
  EXPECT_EQ(order, (std::vector<std::string>{"inner no", "outer yes"}));
}

TEST_F(DialogTest, TheIconShowsThroughItsMaskOnWhite) {
  QImage icon;
  TestHooks::AnswerNextModal([&](Window& w) {
    Ref<Canvas> canvas = w.Get<Canvas>("Canvas1");
    icon = canvas->grab().toImage();
    w.Get<PushButton>("PushButton3", 1)->Push();
  });
  Global_Dialog("Look at the icon");
  ASSERT_FALSE(icon.isNull());
  // Also keeps the x coordinates read below inside the picture.
  ASSERT_EQ(icon.width(), 128);
  // The artwork leaves the corners clear and draws in the middle.
  const QColor corner = QColor::fromRgb(icon.pixel(1, 1));
  EXPECT_GT(corner.lightness(), 245) << "mask leaves the corner white";
  // Adds one for each pixel darker than near-white in the middle square of 64 by 64. More than a
  // quarter of them, 1024 of 4096, must be drawn on; an icon lost behind its mask would leave the
  // square white.
  int coloured = 0;
  for (int y = 32; y < 96; ++y)
    for (int x = 32; x < 96; ++x) coloured += QColor::fromRgb(icon.pixel(x, y)).lightness() < 235;
  EXPECT_GT(coloured, 64 * 64 / 4) << "the icon itself shows";
}

TEST_F(DialogTest, ClickingAnotherWindowBringsTheDialogBack) {
  class Plain : public Window {
   public:
    Plain() : Window({.title = "Behind", .width = 200, .height = 120}) {}
  };
  auto behind = Window::New<Plain>();
  behind->Show();
  bool cameBack = false;
  TestHooks::AnswerNextModal([&](Window& dialog) {
    // The dialog has to be in front first, or the later check could not tell whether it came back.
    WaitFor([&] { return Window::Frontmost() == &dialog; });
    // As a click on the other window does: it comes to the front, the
    // dialog loses it.
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers at once, without the event loop, so the change of order can be checked in
    // the next line.
    QCoreApplication::sendEvent(behind.get(), &activate);
    ASSERT_EQ(Window::OpenWindows().front(), behind.get());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&dialog, &deactivate);
    // The dialog takes the front back itself, not only when the platform
    // gets round to re-activating the modal window.
    cameBack = Window::OpenWindows().front() == &dialog;
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_TRUE(Global_Dialog("Stay in front"));
  EXPECT_TRUE(cameBack);
  behind->Close();
}
