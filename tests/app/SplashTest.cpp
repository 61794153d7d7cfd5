/*
 * Exercises one window in its two roles: the splash that closes itself after about 3 seconds, and
 * the About box that stays until a key, a click or FileClose. gDoneStartup picks the role, and
 * ShowAbout sets it before choosing the menu item. The modifier keys come from TestHooks, which
 * also records the dialogs asked for. The waits run the event loop in real time so that the
 * window's own timers can fire.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "AppTestSupport.h"
#include "app/MyApp.h"
#include "app/Startup.h"
#include "app/StartupWindow.h"
#include "core/App.h"
#include "core/GlobalState.h"
#include "core/LogModule.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"

using namespace gKestrelmoorGlobals1;

namespace {
// Opens the window through its menu item and then fetches the instance the command has shown.
// Startup::_Startup must have run, since the menu bar is reached through App.
std::shared_ptr<gStartupWindow> ShowAbout() {
  gDoneStartup = true;
  App()->GetMenuBar()->Choose("AppleAbout");
  return gStartupWindow::Instance();
}
}  // namespace

TEST(Splash, ClosesItselfDuringStartUpAndStaysAsAboutBox) {
  AppTestState state;
  Startup::_Startup();
  // AppTestState has unanswered modal windows closed automatically. Left on, that would end
  // ShowModal before the splash's own timer does, and the time measured below would mean nothing.
  TestHooks::SetCloseUnansweredModals(false);
  auto splash = gStartupWindow::Instance();
  EXPECT_EQ(splash->Title().bytes(), "Lanternquay");
  EXPECT_EQ(splash->Get<StaticText>("StaticText1")->Text().bytes(), "Lanternquay");
  EXPECT_EQ(splash->Get<StaticText>("StaticText2")->Text().bytes(), "7.0.1");
  EXPECT_FALSE(splash->Get<StaticText>("StaticText3")->Text().empty());
  QElapsedTimer clock;
  clock.start();
  splash->ShowModal();  // returns when its own timer has closed it
  EXPECT_GE(clock.elapsed(), 2500);
  EXPECT_TRUE(splash->IsClosed());
  EXPECT_TRUE(TestHooks::DialogRequests().empty());
  EXPECT_FALSE(gLogToScreen);
  EXPECT_TRUE(logfilestream.IsNull());

  // After start-up the same design comes back, and stays.
  auto about = ShowAbout();
  EXPECT_NE(about, splash);
  // Waits past the 3 seconds after which a splash would have closed.
  Spin(3300);
  EXPECT_TRUE(about->IsOpen());
  about->Close();
}

TEST(Splash, KeysClicksAndFileCloseCloseIt) {
  AppTestState state;
  Startup::_Startup();
  {
    auto about = ShowAbout();
    // Control and Shift pressed alone are no key press.
    QTest::keyPress(about.get(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyPress(about.get(), Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(about->IsOpen());
    QTest::keyClick(about.get(), Qt::Key_A);
    EXPECT_FALSE(about->IsOpen());
  }
  {
    auto about = ShowAbout();
    // The point lies near the lower left corner of the 600 by 250 content, away from the icon.
    QTest::mouseClick(about->Content(), Qt::LeftButton, {}, QPoint(20, 220));
    EXPECT_FALSE(about->IsOpen()) << "a click on the background";
  }
  {
    auto about = ShowAbout();
    QWidget* icon = about->FindControl("Canvas1")->Widget();
    // The icon is a widget of its own and receives the click itself, so it needs a case apart from
    // the background.
    QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_FALSE(about->IsOpen()) << "a click on the icon";
  }
  {
    auto about = ShowAbout();
    App()->GetMenuBar()->Choose("FileClose");
    EXPECT_FALSE(about->IsOpen());
  }
}

// Control and Shift held while the window opens ask for a log file a second
// later.
TEST(Splash, ControlShiftAsksForTheLogFile) {
  const struct {
    const char* name;
    Qt::KeyboardModifiers held;
    bool answer;  // a file, or Cancel
    bool asked;
  } rows[] = {
      {"file chosen", Qt::ControlModifier | Qt::ShiftModifier, true, true},
      {"cancelled", Qt::ControlModifier | Qt::ShiftModifier, false, true},
      {"Control only", Qt::ControlModifier, true, false},
      {"Shift only", Qt::ShiftModifier, true, false},
  };
  for (const auto& row : rows) {
    AppTestState state;
    Startup::_Startup();
    QDir().mkpath(state.PrefsFolder());
    const QString logPath = state.PrefsFolder() + "/chosen.log";
    TestHooks::SetModifiers(row.held);
    // An answer is set only for rows that expect a question; an empty string plays Cancel.
    if (row.asked) TestHooks::AnswerNextDialog(row.answer ? String::FromQString(logPath) : String());
    auto about = ShowAbout();
    TestHooks::SetModifiers(Qt::NoModifier);  // let go: the question stays armed
    // Longer than the second that passes between opening the window and the question.
    Spin(1400);
    about->Close();
    const auto requests = TestHooks::DialogRequests();
    if (!row.asked) {
      EXPECT_TRUE(requests.empty()) << row.name;
      EXPECT_TRUE(logfilestream.IsNull());
      EXPECT_FALSE(gLogToScreen);
      continue;
    }
    ASSERT_EQ(requests.size(), 1u) << row.name;
    EXPECT_EQ(requests[0].kind, TestHooks::DialogKind::SaveFile);
    EXPECT_EQ(requests[0].suggestedName.bytes(), "Lanternquay Logs");
    EXPECT_EQ(requests[0].actionCaption.bytes(), "Save");
    EXPECT_EQ(requests[0].cancelCaption.bytes(), "Cancel");
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_TRUE(requests[0].filters[0].startsWith("text/plain (*.asc"));
    // One of two log targets is switched on: a chosen file opens the stream, while Cancel turns on
    // gLogToScreen and leaves the stream null.
    if (row.answer) {
      EXPECT_FALSE(logfilestream.IsNull());
      EXPECT_FALSE(gLogToScreen);
      LogModule::Application_Log("a line for the chosen file");
      // The file is read while the log stream is still in place, so a logged line has to reach the
      // disk without waiting for the stream to close.
      QFile file(logPath);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_TRUE(file.readAll().contains(" - a line for the chosen file"));
    } else {
      EXPECT_TRUE(logfilestream.IsNull());
      EXPECT_TRUE(gLogToScreen);
    }
  }
}

TEST(Splash, ClosedBeforeTheQuestionAsksNothing) {
  AppTestState state;
  Startup::_Startup();
  TestHooks::SetModifiers(Qt::ControlModifier | Qt::ShiftModifier);
  auto about = ShowAbout();
  TestHooks::SetModifiers(Qt::NoModifier);
  // Closes the window while the question is armed but not yet due. The wait that follows runs past
  // its moment, so a timer that outlived the window would show up as a dialog request.
  QTest::keyClick(about.get(), Qt::Key_Space);
  Spin(1400);
  EXPECT_TRUE(TestHooks::DialogRequests().empty());
  EXPECT_FALSE(gLogToScreen);
}
