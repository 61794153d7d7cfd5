/*
 * Shows the application's windows on an X server and saves a picture of each, then runs the built
 * application as a separate process. The first test steers the windows through globals:
 * gDoneStartup turns the splash into the About box, and gDoQuit lets the main window close without
 * a question. The second sees the other process through the trace file it polls and through the
 * way it exits.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QWindow>
#include <csignal>

#include "AppTestSupport.h"
#include "app/NewVersionWindow.h"
#include "app/Startup.h"
#include "app/StartupWindow.h"
#include "core/GlobalState.h"
#include "ui/main/Window1.h"

using namespace gKestrelmoorGlobals1;

namespace {

void Photograph(Window& window, const QString& name) {
  ASSERT_TRUE(
      WaitFor([&] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); }));
  // The splash closes by itself after about 3 seconds, so this pause has to stay well below that
  // or its picture would come too late.
  Spin(400);
  const QPixmap picture = window.grab();
  EXPECT_EQ(picture.width(), window.width());
  EXPECT_TRUE(picture.save(ArtifactsDir() + "/" + name));
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// end the test itself.
#define NEEDS_X11() \
  if (!OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)"

}  // namespace

TEST(AppScreens, SplashAboutNewVersionAndMainWindow) {
  NEEDS_X11();
  AppTestState state;
  Startup::_Startup();

  auto splash = gStartupWindow::Instance();
  splash->Show();
  EXPECT_EQ(splash->Content()->width(), 600);
  EXPECT_EQ(splash->Content()->height(), 250);
  Photograph(*splash, "app-splash.png");
  // During start-up it goes by itself.
  EXPECT_TRUE(WaitFor([&] { return splash->IsClosed(); }));

  // Set before the window is made and shown; otherwise it would act as the splash again and close
  // itself.
  gDoneStartup = true;
  auto about = gStartupWindow::Instance();
  about->Show();
  Photograph(*about, "app-about.png");
  about->Close();

  auto newVersion = Window::New<DUVirodAzuzWindow>();
  newVersion->Show();
  Photograph(*newVersion, "app-new-version.png");
  newVersion->Close();

  gDoQuit = true;  // closing the main window then asks nothing
  auto main = Window1::Instance();
  main->Show();
  Photograph(*main, "app-main-window.png");
  main->Close();
}

// The application as a process: the splash, then the main window, and a
// clean end that still writes the preferences.
TEST(AppScreens, ApplicationProcessStartsAndEndsCleanly) {
  NEEDS_X11();
  AppTestState state;
  const QString trace = state.PrefsFolder() + "/../trace.txt";
  // The trace path goes into the preferences folder and back up, so that folder must exist before
  // the path can be opened.
  QDir().mkpath(state.PrefsFolder());
  QProcess app;
  // Taken after AppTestState has set XDG_CONFIG_HOME, so the child process uses this test's
  // preferences folder.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LQ_STARTUP_TRACE", trace);
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(QStringLiteral(LQ_APP_EXECUTABLE), {});
  ASSERT_TRUE(app.waitForStarted());

  // Reads the file afresh on each call. A file that is not there yet gives an empty list, so
  // polling may begin before the application writes its first step.
  const auto steps = [&] {
    QFile file(trace);
    QStringList lines;
    if (file.open(QIODevice::ReadOnly)) lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    return lines;
  };
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(WaitFor([&] { return steps().contains("gStartupWindow"); }, 15000)) << steps().join(",").toStdString();
  ASSERT_TRUE(WaitFor([&] { return steps().contains("gDoneStartup"); }, 15000)) << steps().join(",").toStdString();
  EXPECT_GE(clock.elapsed(), 2500) << "the splash shows for 3 seconds";
  EXPECT_EQ(app.state(), QProcess::Running);

  ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(15000));
  // Qt reports a process killed by a signal as a crash, so NormalExit shows that the application
  // handled SIGTERM and left by its own end steps.
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  // The sudo setting of AppTestState applies to this process only, so gCDBuild may be true or
  // false in the child. The list therefore takes step 8 as it comes, and the last check looks only
  // at how that step begins.
  const QStringList expected = {"_Startup",
                                "_InitFileTypes",
                                "_NewAppInstance",
                                "_ApplicationAddMenuHandlers",
                                "Event_Open",
                                "gDrives",
                                "MaskDrivePictures",
                                "Global_Initialise",
                                steps().value(8),
                                "Separators",
                                "AppleAbout",
                                "Global_CheckPrefs",
                                "gStartupWindow",
                                "gStartupWindow closed",
                                "Application_SetCLIPaths",
                                "Global_CheckET",
                                "Window1",
                                "gDoneStartup",
                                "Event_Close",
                                "Salvage_RemovePreview",
                                "Global_WritePrefs"};
  EXPECT_EQ(steps(), expected);
  EXPECT_TRUE(steps().value(8).startsWith("gCDBuild="));
}
