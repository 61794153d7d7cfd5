// The password dialog on a real X server, photographed into the artefacts
// folder with a password typed (masked).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include "ShellTestSupport.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"
#include "shell/AuthenticateWindow.h"

namespace {

class ShellScreensTest : public ShellFixture {};

TEST_F(ShellScreensTest, PasswordDialog) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server to photograph on";
  bool saved = false;
  int dark = 0;
  TestHooks::AnswerNextModal([&](Window& window) {
    auto& dialog = dynamic_cast<gAuthenticateWindow&>(window);
    dialog.Get<TextField>("efield", 1)->SetText("typed");
    // Photographed once the server shows it, from the dialog's own loop.
    WhenReady(
        dialog, [&dialog] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); },
        [&] {
          dialog.repaint();  // drawn and sent to the server now
          const QImage shot = dialog.grab().toImage();
          saved = shot.save(ArtifactsDir() + "/authenticate-window.png");
          QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(ArtifactsDir() +
                                                                         "/authenticate-window-screen.png");
          for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) dark += QColor::fromRgb(shot.pixel(x, y)).lightness() < 128;
          dialog.Get<PushButton>("pb", 0)->Push();
        },
        [&dialog] {
          ADD_FAILURE() << "the dialog never showed";
          dialog.Get<PushButton>("pb", 0)->Push();
        });
  });
  auto dialog = Window::New<gAuthenticateWindow>();
  dialog->Constructor();
  EXPECT_TRUE(saved);
  EXPECT_GT(dark, 200);  // the message, the labels and the buttons drew
  EXPECT_FALSE(dialog->result);
}

}  // namespace
