// The message dialog (one and two buttons) and the Logs window on a real X
// server, photographed into the artefacts folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include "CoreGuiSupport.h"
#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/LogWindow.h"
#include "platform/gui/Menu.h"
#include "platform/gui/TestHooks.h"

namespace {

// A visible window need not be on the screen yet; exposure tells that. The handle is null until
// the native window exists, so it is tested before it is used.
bool Shown(Window& window) { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); }

// The window as drawn, and the screen around it; the window shows.
void Photograph(Window& window, const QString& name) {
  window.repaint();  // drawn and sent to the server now
  const QImage shot = window.grab().toImage();
  // ASSERT leaves this function only. The caller goes on and still answers the dialog, so a failed
  // photograph does not leave the modal open.
  ASSERT_FALSE(shot.isNull());
  const QString path = ArtifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png");
  EXPECT_TRUE(shot.save(path)) << path.toStdString();
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  // Window 0 stands for the whole screen, so the picture also shows what lies around the window.
  const QImage whole = screen->grabWindow(0).toImage();
  EXPECT_TRUE(whole.save(ArtifactsDir() + QLatin1Char('/') + name + QStringLiteral("-screen.png")));
  // Not blank: the window drew something besides its background.
  int dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) dark += QColor::fromRgb(shot.pixel(x, y)).lightness() < 128;
  EXPECT_GT(dark, 50) << name.toStdString();
}

// Photographs a modal once it shows and then answers it, from the modal's
// own loop: the hook itself waits for nothing.
void PhotographThenAnswer(Window& modal, const QString& name, std::function<void()> answer) {
  // Takes the condition, what to do once it holds, and what to do on giving up. The name and the
  // answer are captured by value because they are used after this function has returned; the
  // window is captured by reference and has to live until then.
  WhenReady(
      modal, [&modal] { return Shown(modal); },
      [&modal, name, answer] {
        Photograph(modal, name);
        answer();
      },
      [&modal] {
        // A failure alone would leave the modal's loop running and the test stuck, so the dialog
        // is closed as well.
        ADD_FAILURE() << "the dialog never showed";
        modal.Close();
      });
}

// Gives the window tests their common conditions: a real X server before, and no leftover hooks
// after.
class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnX11()) GTEST_SKIP() << "needs an X server (run the tests under xvfb-run)";
  }
  // A hook left over from one test must not answer a dialog of the next.
  void TearDown() override { TestHooks::Reset(); }
};

}  // namespace

TEST_F(ScreensTest, MessageDialogWithOneButton) {
  // Set before the dialog is opened, because Global_Dialog returns only after the answer.
  TestHooks::AnswerNextModal([](Window& w) {
    PhotographThenAnswer(w, QStringLiteral("core-gui-dialog-one-button"),
                         [&w] { w.Get<PushButton>("PushButton3", 1)->Push(); });
  });
  // Button 1 is the confirming one and gives true; the next test pushes button 0 and gets false.
  EXPECT_TRUE(gDialogFunctions::Global_Dialog(gKestrelmoorLanguageStrings::kText_NoDevicesAvailable()));
}

TEST_F(ScreensTest, MessageDialogWithTwoButtons) {
  namespace L = gKestrelmoorLanguageStrings;
  TestHooks::AnswerNextModal([](Window& w) {
    PhotographThenAnswer(w, QStringLiteral("core-gui-dialog-two-buttons"),
                         [&w] { w.Get<PushButton>("PushButton3", 0)->Push(); });
  });
  EXPECT_FALSE(
      gDialogFunctions::Global_Dialog(L::kCaption_Areyousureyouwishtoquit(), L::kCaption_Quit(), L::kCaption_Cancel()));
}

TEST_F(ScreensTest, MessageDialogUnderTheApplicationsMenuBar) {
  AppBase app;
  MenuBar bar;
  Menu* file = bar.Append("FileMenu", "File");
  file->Append("FileClose", "Close", "Cmd+W");
  bar.Append("HelpMenuTitle", "Help")->Append("HelpMenu", "Show Help");
  // Registered with the application, not with the dialog: the hook below checks that the dialog
  // finds this same bar by itself.
  app.SetMenuBar(&bar);
  TestHooks::AnswerNextModal([&](Window& w) {
    EXPECT_EQ(w.GetMenuBar(), &bar);
    // No button is pushed here. The answer is the Close command from the menu; Choose has to
    // return false for it, and so does the dialog.
    PhotographThenAnswer(w, QStringLiteral("core-gui-dialog-menu-bar"),
                         [&bar] { EXPECT_FALSE(bar.Choose("FileClose")); });
  });
  EXPECT_FALSE(gDialogFunctions::Global_Dialog(gKestrelmoorLanguageStrings::kText_DiskFull(), "Retry",
                                               gKestrelmoorLanguageStrings::kCaption_Cancel()));
}

TEST_F(ScreensTest, LogsWindow) {
  // Called for its effect, with the result dropped, so that entries from earlier tests do not show
  // up in the photograph.
  LogWindow::TakeScreenEntries();
  // On for these three lines only, and off again before the first ASSERT, so an early return
  // cannot leave it set for later tests.
  gKestrelmoorGlobals1::gLogToScreen = true;
  LogModule::Application_Log("@@@ authentication command sent");
  LogModule::Application_Log("### Delvemark,prompt:");
  LogModule::Application_Log("!!! queued command sent");
  gKestrelmoorGlobals1::gLogToScreen = false;
  // Nothing here opens the window, so finding one shows that logging to the screen did it.
  auto window = LogWindow::IfOpen();
  ASSERT_TRUE(window);
  // The window appears some time after it is opened, and Photograph needs one that is already
  // showing.
  ASSERT_TRUE(WaitFor([&] { return Shown(*window); }));
  Photograph(*window, QStringLiteral("core-gui-logs-window"));
  window->Close();
}
