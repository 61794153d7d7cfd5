// Window life: modal loops that keep the event loop going, modals in
// modals, test answers, closing and refusing to close, single instances,
// quitting, exceptions in handlers, mouse presses and dropped files.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "tests/support/EventLoopWait.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "platform/gui/Application.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ContainerControl.h"
#include "platform/gui/Menu.h"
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
      : Window({.title = "Question",
                .width = 300,
                .height = 220,
                .minHeight = 205,
                .resizable = false,
                .frame = Frame::MovableModal,
                .placement = Placement::ParentScreen,
                .closeBox = false,
                .backColor = 0xFFFFFF},
               {
                   {.name = "StaticText1",
                    .kind = ControlKind::StaticText,
                    .left = 10,
                    .top = 145,
                    .width = 280,
                    .height = 25,
                    .locks = Lock::All,
                    .fontName = "SmallSystem",
                    .align = Align::Center,
                    .multiline = true},
                   {.name = "PushButton3",
                    .index = 1,
                    .kind = ControlKind::PushButton,
                    .left = 160,
                    .top = 175,
                    .width = 130,
                    .height = 30,
                    .locks = Lock::Bottom,
                    .caption = "OK",
                    .isDefault = true},
                   {.name = "PushButton3",
                    .index = 0,
                    .kind = ControlKind::PushButton,
                    .left = 10,
                    .top = 175,
                    .width = 130,
                    .height = 30,
                    .locks = Lock::Bottom,
                    .caption = "Cancel",
                    .isCancel = true},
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

  // An answer meant for another kind of modal waits for it; the one that
  // opens first takes the general answer queued after it.
  TestHooks::AnswerNextModalIf([](Window& w) { return w.Title() == "Other"; }, [](Window& w) { w.Close(); });
  TestHooks::AnswerNextModalOf<Question>([](Question& q) { q.Get<PushButton>("PushButton3", 1)->click(); });
  auto typed = Window::New<Question>();
  EXPECT_TRUE(typed->Ask("typed", 220));
  EXPECT_EQ(TestHooks::PendingModalAnswers(), 1) << "the answer for \"Other\" is still queued";
  TestHooks::Reset();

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
  QTimer::singleShot(2000, [&] {
    quitLoop = true;
    QCoreApplication::exit(-1);
  });
  EXPECT_EQ(QCoreApplication::exec(), 3);
  EXPECT_FALSE(quitLoop);
  EXPECT_TRUE(a->IsClosed());
  EXPECT_TRUE(b->IsClosed());
}

// A quit asked for before the run's loop (during the opening, say) is kept
// for Run, and ends no later loop: a modal shown afterwards (a question as
// the run ends, or the next run's first dialog) still waits for its answer.
TEST_F(WindowLifeTest, AQuitOutsideTheRunsLoopLeavesLaterModalsWaiting) {
  Application app;
  EXPECT_TRUE(Application::Quit(4));
  auto question = Window::New<Question>();
  bool answered = false;
  TestHooks::AnswerNextModal([&](Window& window) {
    answered = true;
    window.Close();
  });
  question->ShowModal();
  EXPECT_TRUE(answered) << "the modal returned before its answer came";
  EXPECT_EQ(app.Run(), 4);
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
               {{.name = "Label",
                 .kind = ControlKind::StaticText,
                 .left = 0,
                 .top = 0,
                 .width = 100,
                 .height = 20,
                 .caption = "label"},
                {.name = "Taker",
                 .kind = ControlKind::StaticText,
                 .left = 100,
                 .top = 0,
                 .width = 100,
                 .height = 20,
                 .caption = "taker"}}) {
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
  QTest::mouseClick(board->Content(), Qt::LeftButton, {}, QPoint(150, 60));                    // bare background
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

// A pane that owns a timer of its own.
class TickingPane : public ContainerControl {
 public:
  explicit TickingPane(QWidget* parent) : ContainerControl(parent), timer([this] { ++ticks; }) {
    BuildDesign(50, 50, {});
    timer.SetPeriod(1);
    timer.SetMode(Timer::kModeMultiple);
    OwnTimer(timer);
  }
  Timer timer;
  int ticks = 0;
};

class TimedWindow : public Window {
 public:
  TimedWindow()
      : Window(
            {.title = "Timed"},
            {{.name = "Pane", .kind = ControlKind::Container, .make = Make<TickingPane>, .width = 50, .height = 50}}),
        timer([this] { ++ticks; }) {
    timer.SetPeriod(1);
    timer.SetMode(Timer::kModeMultiple);
    OwnTimer(timer);
  }
  Timer timer;
  int ticks = 0;
};

TEST_F(WindowLifeTest, ClosingSwitchesOffTheTimersOfTheWindowAndItsPanes) {
  auto window = Window::New<TimedWindow>();
  auto* pane = window->Get<TickingPane>("Pane").get();
  window->Show();
  ASSERT_TRUE(WaitFor([&] { return window->ticks > 0 && pane->ticks > 0; }));
  window->Close();
  const int windowTicks = window->ticks;
  const int paneTicks = pane->ticks;
  Spin(30);
  EXPECT_EQ(window->ticks, windowTicks);
  EXPECT_EQ(pane->ticks, paneTicks);
  EXPECT_EQ(window->timer.Mode(), Timer::kModeOff);
}

TEST_F(WindowLifeTest, ACooperativeThreadWaitsInAModalWhileTheOthersGoOn) {
  auto question = Window::New<Question>();
  bool asked = false;
  bool answer = true;
  int othersWhileOpen = 0;
  Thread asker([&] {
    // The modal is answered by the other thread, as by a person, so that no
    // hook holds the modal's loop meanwhile; this answer only takes it.
    TestHooks::AnswerNextModal([](Window&) {});
    answer = question->Ask("from a thread", 220);
    asked = true;
  });
  // Shows that it runs while the modal is open, then answers it.
  Thread other([&] {
    while (!asked) {
      if (question->IsModal() && ++othersWhileOpen == 3) question->Get<PushButton>("PushButton3", 0)->click();
      Thread::Yield();
    }
  });
  asker.Run();
  other.Run();
  ASSERT_TRUE(WaitFor([&] { return asked; }));
  EXPECT_FALSE(answer);
  EXPECT_GE(othersWhileOpen, 3);
  WaitFor([&] { return other.State() == Thread::kNotRunning; });
}

// A canvas class that takes the canvas's mouse events itself and raises an
// Action of its own, the way the picture buttons do; and a push button class
// that takes over its own Action.
class ClickCanvas : public Canvas {
 public:
  explicit ClickCanvas(QWidget* parent) : Canvas(parent) {}
  Event<void(ClickCanvas&)> Action;

 protected:
  bool Event_MouseDown(int, int) override { return true; }
  void Event_MouseUp(int x, int y) override {
    if (x > 0 && y > 0 && x < width() && y < height()) Action(*this);
  }
};

class RelayButton : public PushButton {
 public:
  explicit RelayButton(QWidget* parent) : PushButton(parent) {}
  ClickCanvas* target = nullptr;

 protected:
  void Event_Action() override {
    if (target) target->Action(*target);
  }
};

class ButtonWindow : public Window {
 public:
  ButtonWindow()
      : Window({.title = "Buttons", .width = 200, .height = 150}, {{.name = "buttons",
                                                                    .index = 2,
                                                                    .make = Make<ClickCanvas>,
                                                                    .left = 10,
                                                                    .top = 10,
                                                                    .width = 64,
                                                                    .height = 64},
                                                                   {.name = "subbutton",
                                                                    .index = 2,
                                                                    .make = Make<RelayButton>,
                                                                    .left = 10,
                                                                    .top = 80,
                                                                    .width = 64,
                                                                    .height = 20,
                                                                    .caption = "Explore",
                                                                    .isDefault = true}}) {
    Bind("buttons", &ClickCanvas::Action, &ButtonWindow::buttons_Action);
    Bind("buttons", &Canvas::MouseUp, &ButtonWindow::buttons_MouseUp);
    Bind("subbutton", &PushButton::Action, &ButtonWindow::subbutton_Action);
    Get<RelayButton>("subbutton", 2)->target = Get<ClickCanvas>("buttons", 2).get();
  }
  void buttons_Action(ClickCanvas& button) { actions.push_back(button.Index()); }
  void buttons_MouseUp(Canvas&, int, int) { ++plainMouseUps; }
  void subbutton_Action(PushButton&) { ++plainSubActions; }
  std::vector<int> actions;
  int plainMouseUps = 0;
  int plainSubActions = 0;
};

TEST_F(WindowLifeTest, AControlClassTakesFrameworkEventsAndRaisesItsOwn) {
  auto window = Window::New<ButtonWindow>();
  window->Show();
  auto* canvas = window->Get<ClickCanvas>("buttons", 2).get();
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(30, 30));
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(0, 30));  // column 0 counts as outside
  QTest::keyClick(window.get(), Qt::Key_Return);                 // the default sub-button
  EXPECT_EQ(window->actions, (std::vector<int>{2, 2}));
  EXPECT_EQ(window->plainMouseUps, 0) << "the class took the event";
  EXPECT_EQ(window->plainSubActions, 0);
}

TEST_F(WindowLifeTest, AWindowOutlivesAMenuBarItShowed) {
  auto window = Window::New<Question>();
  {
    MenuBar bar;
    bar.Append("FileMenu", "File")->Append("FileClose", "Close", "Cmd+W");
    window->SetMenuBar(&bar);
    window->Show();
    EXPECT_EQ(window->GetMenuBar(), &bar);
  }
  EXPECT_EQ(window->GetMenuBar(), nullptr);
  window->SetMenuBar(nullptr);
  EXPECT_TRUE(window->Close());
}

TEST_F(WindowLifeTest, AQuitItemNobodyHandlesEndsTheRun) {
  MenuBar bar;
  bar.Append("FileMenu", "File")->Append("FileQuit", "Quit", "Cmd+Q", true, MenuItem::Quit);
  auto window = Window::New<Question>();
  window->Show();
  QTimer::singleShot(0, [&] { bar.Choose("FileQuit"); });
  QTimer::singleShot(3000, [] { QCoreApplication::exit(-1); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(window->IsClosed());
  EXPECT_TRUE(window->quitAsked);
}

class Placed : public Window {
 public:
  Placed(int placement, int width, int height)
      : Window({.title = "Placed", .width = width, .height = height, .placement = placement}) {}
  void Event_Activate() override { events.push_back("Activate"); }
  void Event_Deactivate() override { events.push_back("Deactivate"); }
  std::vector<String> events;
};

TEST_F(WindowLifeTest, PlacementAndActivation) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto parent = Window::New<Placed>(Placement::MainScreen, 400, 300);
  parent->Show();
  EXPECT_EQ(parent->pos(),
            QPoint(screen.left() + (screen.width() - 400) / 2, screen.top() + (screen.height() - 300) / 2));
  ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));

  auto child = Window::New<Placed>(Placement::OverParent, 200, 100);
  child->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(child.get()));
  // Within the frame's few pixels, which are unknown until a window shows.
  EXPECT_NEAR(child->frameGeometry().center().x(), parent->frameGeometry().center().x(), 3)
      << "centred over its parent";
  EXPECT_GE(child->y(), parent->y());
  EXPECT_EQ(Window::Frontmost(), child.get());
  EXPECT_EQ(Window::OpenWindows().front(), child.get());
  EXPECT_EQ(parent->events, (std::vector<String>{"Activate", "Deactivate"}));
  EXPECT_EQ(child->events, std::vector<String>{"Activate"});

  // Shown modally within a window that is not in front: placed over that one.
  auto far = Window::New<Placed>(Placement::Default, 300, 200);
  far->Show();
  far->move(screen.left(), screen.top());
  auto sheet = Window::New<Placed>(Placement::OverParent, 100, 50);
  TestHooks::AnswerNextModal([&](Window& modal) {
    EXPECT_NEAR(modal.frameGeometry().center().x(), far->frameGeometry().center().x(), 3);
    modal.Close();
  });
  parent->activateWindow();
  sheet->ShowModalWithin(far.get());

  child->Close();
  parent->Close();
  far->Close();
}

// Windows opened over the same window never sit one exactly over another:
// each later one steps down and to the right, as window managers cascade.
TEST_F(WindowLifeTest, ANewWindowNeverSitsExactlyOverAnother) {
  auto parent = Window::New<Placed>(Placement::MainScreen, 500, 400);
  parent->Show();
  std::vector<std::shared_ptr<Placed>> opened;
  for (int i = 0; i < 3; ++i) {
    opened.push_back(Window::New<Placed>(Placement::OverParent, 200, 100));
    opened.back()->ShowWithin(parent.get());
  }
  const QPoint step = opened[1]->pos() - opened[0]->pos();
  EXPECT_GT(step.x(), 0);
  EXPECT_EQ(step.x(), step.y()) << "down and to the right alike";
  EXPECT_EQ(opened[2]->pos() - opened[1]->pos(), step);
  // A few pixels off (where a window manager's frame put it) is still over it.
  opened[2]->move(opened[2]->pos() + QPoint(5, -7));
  auto nearly = Window::New<Placed>(Placement::OverParent, 200, 100);
  nearly->ShowWithin(parent.get());
  EXPECT_EQ(nearly->pos(), opened[2]->pos() + step);
  nearly->Close();
  // Once the first has gone, its place is free for the next.
  opened[0]->Close();
  auto next = Window::New<Placed>(Placement::OverParent, 200, 100);
  next->ShowWithin(parent.get());
  EXPECT_EQ(next->pos(), opened[0]->pos());
  for (auto& window : opened) window->Close();
  next->Close();
  parent->Close();
}

// What a window's own work asks or tells (its timers, its cooperative
// threads) comes up over that window, even while another one is in front;
// anything else over the window in front.
TEST_F(WindowLifeTest, ADialogOfAWindowsWorkComesUpOverThatWindow) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto left = Window::New<Placed>(Placement::Default, 300, 200);
  auto right = Window::New<Placed>(Placement::Default, 300, 200);
  left->Show();
  right->Show();
  left->move(screen.left(), screen.top());
  right->move(screen.right() - 400, screen.top() + 300);
  left->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(left.get()));

  // Where the next modal comes up; answered at once.
  auto ask = [] {
    QPoint centre;
    TestHooks::AnswerNextModal([&](Window& modal) {
      centre = modal.frameGeometry().center();
      modal.Close();
    });
    Window::New<Placed>(Placement::OverParent, 100, 50)->ShowModal();
    return centre;
  };
  auto nearCentreOf = [](const QPoint& centre, const Window& window) {
    return std::abs(centre.x() - window.frameGeometry().center().x()) <= 3;
  };

  QPoint fromTimer;
  Timer timer([&] {
    Window::Acting acting(right.get());
    fromTimer = ask();
  });
  timer.SetPeriod(0);
  timer.SetMode(Timer::kModeSingle);
  ASSERT_TRUE(WaitFor([&] { return !fromTimer.isNull(); }));
  EXPECT_TRUE(nearCentreOf(fromTimer, *right)) << fromTimer.x();
  EXPECT_TRUE(nearCentreOf(ask(), *left)) << "no window acting: over the one in front";

  // Kept per cooperative thread: while one that acts for the right window
  // waits, the event loop's dialogs still go over the window in front.
  bool waited = false;
  QPoint fromThread;
  Thread worker([&] {
    Window::Acting acting(right.get());
    waited = true;
    Thread::Yield();
    fromThread = ask();
  });
  worker.Run();
  ASSERT_TRUE(WaitFor([&] { return waited; }));
  EXPECT_EQ(Window::ForDialogs(), left.get());
  ASSERT_TRUE(WaitFor([&] { return !fromThread.isNull(); }));
  EXPECT_TRUE(nearCentreOf(fromThread, *right)) << fromThread.x();
  WaitFor([&] { return worker.State() == Thread::kNotRunning; });

  // A window that has closed acts for nothing.
  {
    Window::Acting acting(right.get());
    right->Close();
    EXPECT_EQ(Window::ForDialogs(), left.get());
  }
  left->Close();
}

}  // namespace
