// Where the renamer's window opens: over the scan window that handed it the
// folder. The place travels in the launch's environment, and on to a running
// instance with the activation; the window is centred over it on its screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <thread>

#include "platform/SiblingPlace.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/QtApplication.h"
#include "tools/siblings/SingleInstance.h"
#include "tools/siblings/WindowPlace.h"
#include "tools/titlewright/RenameWindow.h"

namespace {

TEST(OpenOver, ThePlaceIsWrittenAndReadBackAndNothingElseIsTakenForOne) {
  const QRect frame(-40, 25, 800, 600);
  EXPECT_EQ(SiblingPlace::Text(frame), "-40,25,800,600");
  EXPECT_EQ(SiblingPlace::Read(SiblingPlace::Text(frame)), frame);
  EXPECT_EQ(SiblingPlace::Text(QRect()), "");
  for (const char* text : {"", "1,2,3", "1,2,3,4,5", "a,2,3,4", "1,2,0,4", "1,2,3,-4"})
    EXPECT_FALSE(SiblingPlace::Read(text)) << text;
}

// A later start hands the place on to the instance that runs, with its owner.
TEST(OpenOver, TheRunningInstanceHearsThePlaceWithTheActivation) {
  testsupport::EnsureTestApplication();
  SingleInstance running(QStringLiteral("OpenOverProbe"));
  ASSERT_FALSE(running.SocketPath().isEmpty()) << "no private runtime folder";
  ASSERT_FALSE(running.HandToRunningInstance());  // the first start listens
  std::vector<std::pair<QByteArray, QByteArray>> heard;
  QObject::connect(&running, &SingleInstance::Activated,
                   [&](const QByteArray& owner, const QByteArray& place) { heard.emplace_back(owner, place); });

  const struct {
    QByteArray owner, place;
  } starts[] = {{"4242", "10,20,800,600"}, {"", "-5,0,300,200"}, {"77", ""}, {"", ""}};
  for (const auto& start : starts) {
    bool handed = false;
    std::thread later([&] {
      SingleInstance again(QStringLiteral("OpenOverProbe"));
      handed = again.HandToRunningInstance(start.owner, start.place);
    });
    const size_t before = heard.size();
    EXPECT_TRUE(WaitFor([&] { return heard.size() > before; }));
    later.join();
    EXPECT_TRUE(handed);
  }
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0], std::make_pair(QByteArray("4242"), QByteArray("10,20,800,600")));
  EXPECT_EQ(heard[1], std::make_pair(QByteArray(), QByteArray("-5,0,300,200")));
  EXPECT_EQ(heard[2], std::make_pair(QByteArray("77"), QByteArray()));
  EXPECT_EQ(heard[3], std::make_pair(QByteArray(), QByteArray()));
}

TEST(OpenOver, TheRenamerWindowIsCentredOverTheFrameAndStaysOnItsScreen) {
  testsupport::EnsureTestApplication();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  RenameWindow window(QStringLiteral("/nonexistent"));
  const QSize size = window.frameGeometry().size();

  // A scan window a little larger than the renamer's, wholly on the screen.
  const QRect scanWindow(area.left() + 10, area.top() + 10, size.width() + 20, size.height() + 20);
  ASSERT_TRUE(area.contains(scanWindow)) << "the screen is smaller than the renamer's window";
  PlaceOver(window, scanWindow);
  EXPECT_EQ(QRect(window.pos(), size).center(), scanWindow.center());

  // A scan window half off the screen: the renamer stays wholly on it.
  PlaceOver(window, QRect(area.right() - 100, area.bottom() - 100, 400, 300));
  EXPECT_TRUE(area.contains(QRect(window.pos(), size))) << window.pos().x() << "," << window.pos().y();

  // No place named: where the desktop puts it.
  window.move(area.topLeft() + QPoint(7, 9));
  PlaceOver(window, std::nullopt);
  EXPECT_EQ(window.pos(), area.topLeft() + QPoint(7, 9));
}

}  // namespace
