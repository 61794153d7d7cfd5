// The main window on an X server after a build, photographed with its
// popup closed and open.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "DriveRecords.h"
#include "MainWindowFixture.h"
#include "devices/DriveFunctions.h"
#include "tests/support/EventLoopWait.h"

using namespace mainwintest;

TEST_F(MainWindowTest, PhotographedAfterABuild) {
  if (!OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  Window1& window = Open();
  ASSERT_TRUE(WaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  for (const auto& record : TwoDisks()) gDriveFunctions::gDrives->AddItem(record);
  window.gDriveBuildDriveListClass1.Complete();
  auto popup = window.Get<PopupMenu>("PopupMenu1", 2);
  popup->SetListIndex(2);
  Spin(400);
  const QPixmap closed = window.grab();
  EXPECT_EQ(closed.width(), window.width());
  EXPECT_TRUE(closed.save(ArtifactsDir() + "/main-window.png"));

  popup->showPopup();
  ASSERT_TRUE(WaitFor([&] { return popup->view()->isVisible(); }));
  Spin(400);
  // The open list is a window of its own: the screen shows both.
  const QRect area = window.frameGeometry().united(popup->view()->window()->frameGeometry());
  const QPixmap open = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  EXPECT_FALSE(open.isNull());
  EXPECT_TRUE(open.save(ArtifactsDir() + "/main-window-popup.png"));
  popup->hidePopup();

  // A device with a long name, chosen: the closed popup widens to show it whole.
  gDriveFunctions::gDrives->AddItem(Drive(
      "disk2386", {{"Whole", "Yes"}, {"Size", "402653184"}, {"Drive Title", "harbour-survey-2026.img (/dev/loop12)"}}));
  window.gDriveBuildDriveListClass1.Complete();
  popup->SetListIndex(popup->ListCount() - 1);
  Spin(400);
  EXPECT_TRUE(window.grab().save(ArtifactsDir() + "/main-window-long-name.png"));
}
