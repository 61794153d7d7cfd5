// The progress window on an X server, photographed mid-way through a task.
#include <gtest/gtest.h>

#include <QImage>

#include "FakeClocks.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/QtApplication.h"
#include "ui/progress/ProgressWindow.h"

TEST(ProgressScreens, WindowMidWay) {
  testsupport::EnsureTestApplication();
  if (!OnX11()) GTEST_SKIP() << "needs an X server (run the tests under xvfb-run)";
  EnglishLocale english;
  FakeClocks clocks;
  const uint64_t total = 8ull << 30;
  auto window = ProgressWindow::Open(true, total, "Bad Blocks", "Found", nullptr, clocks.Get());
  // A scan reading 40 MB a second, reported every 2 seconds, now at 45 %.
  const uint64_t step = 80ull << 20;
  uint64_t done = 0;
  while (done + step <= total * 45 / 100) {
    done += step;
    clocks.seconds += 2;
    clocks.now = clocks.now.addSecs(2);
    window->mUpdate(done, "0", "1204", "");
  }
  window->cProgressInfoPane()->Timer1_Action();
  ASSERT_TRUE(WaitFor([&] { return window->isVisible() && window->isActiveWindow(); }));
  Spin(300);  // let the first paints land

  const QImage shot = window->grab().toImage();
  const QString path = ArtifactsDir() + QStringLiteral("/progress-window-mid-way.png");
  EXPECT_TRUE(shot.save(path)) << path.toStdString();
  // The animation drew something dark besides the white background.
  int dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) dark += QColor::fromRgb(shot.pixel(x, y)).lightness() < 100;
  EXPECT_GT(dark, 1000);
  EXPECT_EQ(window->cProgressInfoPane()->cProgressBar()->Value(), 44);
  window->Close();
}
