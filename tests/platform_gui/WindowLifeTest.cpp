// Window life: modal loops that keep the event loop going, modals in
// modals, test answers, closing and refusing to close, single instances,
// quitting, exceptions in handlers, mouse presses and dropped files.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "GuiTestSupport.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"
#include "platform/gui/Window.h"

namespace {

// A two-button question in the shape of the application's message dialog:
// label, buttons locked to the bottom, member 1 the default and member 0 the
// cancel button of one control array.
class Question : public Window {
 public:
  Question()
      : Window({.title = "Question", .width = 300, .height = 220, .minHeight = 205, .resizable = false,
                .frame = Frame::MovableModal, .placement = Placement::ParentScreen, .closeBox = false,
                .backColor = 0xFFFFFF},
               {
                   {.name = "StaticText1", .kind = ControlKind::StaticText, .left = 10, .top = 145, .width = 280,
                    .height = 25, .locks = Lock::All, .fontName = "SmallSystem", .align = Align::Center,
                    .multiline = true},
                   {.name = "PushButton3", .index = 1, .kind = ControlKind::PushButton, .left = 160, .top = 175,
                    .width = 130, .height = 30, .locks = Lock::Bottom, .caption = "OK", .isDefault = true},
                   {.name = "PushButton3", .index = 0, .kind = ControlKind::PushButton, .left = 10, .top = 175,
                    .width = 130, .height = 30, .locks = Lock::Bottom, .caption = "Cancel", .isCancel = true},
               }) {
    Bind("PushButton3", &PushButton::Action, &Question::PushButton3_Action);
  }
  void PushButton3_Action(PushButton& button) {
    result = button.Index() == 1;
    Close();
  }
  bool Ask(const String& message, int height) {
    Get<StaticText>("StaticText1")->SetText(message);
    SetHeight(height);
    ShowModal();
    return result;
  }
  bool Event_CancelClose(bool appQuitting) override {
    quitAsked = quitAsked || appQuitting;
    return refuseClose;
  }
  void Event_Close() override { ++closes; }
  bool result = false;
  bool refuseClose = false;
  bool quitAsked = false;
  int closes = 0;
};

class WindowLifeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Window* window : Window::OpenWindows()) {
      if (auto* q = dynamic_cast<Question*>(window)) q->refuseClose = false;
      window->Close();
    }
    TestHooks::Reset();
  }
};

TEST_F(WindowLifeTest, BottomLockedControlsFollowTheHeightSetBeforeShowing) {
  struct Case {
    int height;
    int labelHeight;
    int buttonTop;
  } cases[] = {{220, 25, 175}, {240, 45, 195}, {300, 105, 255}};
  for (const Case& c : cases) {
    auto dialog = Window::New<Question>();
    dialog->SetHeight(c.height);
    EXPECT_EQ(dialog->Get<StaticText>("StaticText1")->Height(), c.labelHeight) << c.height;
    EXPECT_EQ(dialog->Get<PushButton>("PushButton3", 1)->Top(), c.buttonTop) << c.height;
    EXPECT_EQ(dialog->Get<PushButton>("PushButton3", 0)->Top(), c.buttonTop) << c.height;
    EXPECT_EQ(dialog->Get<PushButton>("PushButton3", 1)->Left(), 160);
  }
}

TEST_F(WindowLifeTest, ModalRunsANestedLoopAndTheLaterModalReturnsFirst) {
  std::vector<String> order;
  auto outer = Window::New<Question>();
  auto inner = Window::New<Question>();
  // A repeating timer keeps ticking inside both loops; once it has ticked
  // three times while the inner question is open it answers that one.
  int innerTicks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (!inner->IsModal()) return;
    if (++innerTicks == 3) inner->Get<PushButton>("PushButton3", 0)->click();
  });
  ticker.start(2);
  // While the outer question waits, a single-shot timer opens the inner
  // one; the inner one returns first, then the outer one is answered.
  QTimer::singleShot(10, [&] {
    order.push_back("inner opens");
    const bool answer = inner->Ask("inner", 220);
    order.push_back(answer ? "inner true" : "inner false");
    outer->Get<PushButton>("PushButton3", 1)->click();
  });
  const bool answer = outer->Ask("outer", 220);
  order.push_back(answer ? "outer true" : "outer false");

  EXPECT_EQ(order, (std::vector<String>{"inner opens", "inner false", "outer true"}));
  EXPECT_EQ(innerTicks, 3);
  EXPECT_TRUE(outer->IsClosed());
  EXPECT_EQ(TestHooks::ModalTitles(), (std::vector<String>{"Question", "Question"}));
}

TEST_F(WindowLifeTest, KeysAndButtonsAnswerAModal) {
  struct Case {
    const char* how;
    std::function<void(Window&)> answer;
    bool expected;
  } cases[] = {
      {"OK button", [](Window& w) { w.Get<PushButton>("PushButton3", 1)->click(); }, true},
      {"Cancel button", [](Window& w) { w.Get<PushButton>("PushButton3", 0)->click(); }, false},
      {"Return", [](Window& w) { QTest::keyClick(&w, Qt::Key_Return); }, true},
      {"Enter", [](Window& w) { QTest::keyClick(&w, Qt::Key_Enter); }, true},
      {"Escape", [](Window& w) { QTest::keyClick(&w, Qt::Key_Escape); }, false},
      {"closed by code", [](Window& w) { w.Close(); }, false},
  };
  for (const Case& c : cases) {
    auto dialog = Window::New<Question>();
    TestHooks::AnswerNextModal(c.answer);
    EXPECT_EQ(dialog->Ask("?", 220), c.expected) << c.how;
    EXPECT_TRUE(dialog->IsClosed()) << c.how;
    EXPECT_EQ(dialog->closes, 1) << c.how;
  }
  EXPECT_EQ(TestHooks::PendingModalAnswers(), 0);

  // With nothing queued a test can have modals closed at once instead of
  // waiting for a person.
  TestHooks::SetCloseUnansweredModals(true);
  auto dialog = Window::New<Question>();
  EXPECT_FALSE(dialog->Ask("nobody answers", 220));
}

TEST_F(WindowLifeTest, CancelCloseKeepsTheWindowAndClosingTwiceDoesNothing) {
  auto window = Window::New<Question>();
  window->Show();
  window->refuseClose = true;
  EXPECT_FALSE(window->Close());
  window->close();  // the close box
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(window->closes, 0);

  window->refuseClose = false;
  EXPECT_TRUE(window->Close());
  EXPECT_TRUE(window->Close());
  EXPECT_EQ(window->closes, 1);
  EXPECT_FALSE(window->isVisible());
  window->Show();
  EXPECT_FALSE(window->isVisible()) << "a closed window does not come back";
}

TEST_F(WindowLifeTest, AClosedWindowStopsItsTimersAndGoesOnceNobodyHoldsIt) {
  auto window = Window::New<Question>();
  auto* timer = new QTimer(window.get());
  int ticks = 0;
  QObject::connect(timer, &QTimer::timeout, [&] { ++ticks; });
  timer->start(1);
  window->Show();
  ASSERT_TRUE(WaitFor([&] { return ticks > 0; }));
  window->Close();
  const int atClose = ticks;
  Spin(30);
  EXPECT_EQ(ticks, atClose);

  // The holder's reference stays usable after the close...
  window->Get<StaticText>("StaticText1")->SetText("still here");
  QPointer<Window> watch(window.get());
  window.reset();
  // ...and the window goes once the last holder lets go.
  EXPECT_TRUE(WaitFor([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watch.isNull();
  }));
}

TEST_F(WindowLifeTest, AnOpenWindowKeepsItselfAlive) {
  QPointer<Window> watch;
  {
    auto window = Window::New<Question>();
    window->Show();
    watch = window.get();
  }
  Spin(20);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(watch.isNull());
  EXPECT_EQ(Window::Frontmost(), watch.data());
  watch->Close();
  EXPECT_TRUE(WaitFor([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watch.isNull();
  }));
}

TEST_F(WindowLifeTest, SingleInstanceWindowsComeBackNewAfterClosing) {
  auto first = Window::Instance<Question>();
  EXPECT_EQ(Window::Instance<Question>(), first);
  first->Show();
  EXPECT_EQ(Window::Instance<Question>(), first);
  first->Close();
  auto second = Window::Instance<Question>();
  EXPECT_NE(second, first);
  EXPECT_FALSE(second->IsClosed());
}

TEST_F(WindowLifeTest, QuitAsksEveryWindowAndStopsWhenOneRefuses) {
  auto a = Window::New<Question>();
  auto b = Window::New<Question>();
  a->Show();
  b->Show();
  b->refuseClose = true;
  EXPECT_FALSE(Application::Quit(0));
  EXPECT_TRUE(b->IsOpen());
  EXPECT_TRUE(b->quitAsked);

  b->refuseClose = false;
  bool quitLoop = false;
  QTimer::singleShot(0, [&] { EXPECT_TRUE(Application::Quit(3)); });
  QTimer::singleShot(2000, [&] { quitLoop = true; QCoreApplication::exit(-1); });
  EXPECT_EQ(QCoreApplication::exec(), 3);
  EXPECT_FALSE(quitLoop);
  EXPECT_TRUE(a->IsClosed());
  EXPECT_TRUE(b->IsClosed());
}

class Recorder : public Application {
 public:
  bool Event_UnhandledException(std::exception_ptr error) override {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      caught.push_back(e.what());
    }
    return true;
  }
  std::vector<std::string> caught;
};

TEST_F(WindowLifeTest, AnExceptionInAHandlerEndsThatHandlerOnly) {
  Recorder app;
  auto window = Window::New<Question>();
  int after = 0;
  window->Get<PushButton>("PushButton3", 1)->Action = [&](PushButton&) {
    Ref<PushButton> missing;
    missing->Push();  // the null reference of a missing array member
    ++after;
  };
  window->Get<PushButton>("PushButton3", 0)->Action = [&](PushButton&) { throw std::runtime_error("boom"); };
  window->Show();
  window->Get<PushButton>("PushButton3", 1)->click();
  window->Get<PushButton>("PushButton3", 0)->click();
  EXPECT_EQ(after, 0);
  EXPECT_EQ(app.caught, (std::vector<std::string>{"NilObjectException", "boom"}));
  EXPECT_TRUE(window->IsOpen());
}

class Board : public Window {
 public:
  Board()
      : Window({.title = "Board", .width = 200, .height = 100, .acceptFileDrop = true},
               {{.name = "Label", .kind = ControlKind::StaticText, .left = 0, .top = 0, .width = 100, .height = 20,
                 .caption = "label"},
                {.name = "Taker", .kind = ControlKind::StaticText, .left = 100, .top = 0, .width = 100,
                 .height = 20, .caption = "taker"}}) {
    Bind("Taker", &StaticText::MouseDown, &Board::Taker_MouseDown);
  }
  bool Taker_MouseDown(StaticText&, int, int) { return ++takerPresses, true; }
  bool Event_MouseDown(int x, int y) override {
    presses.push_back(QPoint(x, y));
    return true;
  }
  void Event_DropObject(const std::vector<String>& paths) override { dropped = paths; }
  std::vector<QPoint> presses;
  int takerPresses = 0;
  std::vector<String> dropped;
};

TEST_F(WindowLifeTest, MousePressesAndDroppedFilesReachTheWindow) {
  auto board = Window::New<Board>();
  board->Show();
  QTest::mouseClick(board->Content(), Qt::LeftButton, {}, QPoint(150, 60));     // bare background
  QTest::mouseClick(board->Get<StaticText>("Label").get(), Qt::LeftButton, {}, QPoint(5, 5));  // a label
  QTest::mouseClick(board->Get<StaticText>("Taker").get(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(board->presses, (std::vector<QPoint>{QPoint(150, 60), QPoint(5, 5)}));
  EXPECT_EQ(board->takerPresses, 1);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/one.jpg"), QUrl("https://example.invalid/x"),
                QUrl::fromLocalFile("/tmp/two words.jpg")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(board->Content(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(board->Content(), &drop);
  EXPECT_EQ(board->dropped, (std::vector<String>{"/tmp/one.jpg", "", "/tmp/two words.jpg"}));
}

}  // namespace
