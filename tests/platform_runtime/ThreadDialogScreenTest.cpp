/*
 * Runs two threads side by side: one counts and yields, the other opens a dialog with exec on its
 * own stack. A 20 ms timer inside the dialog copies the count to a label and a bar, then grabs the
 * screen and accepts the dialog, which lets the opener end. The threads and the timer share plain
 * variables without locks, which works because threads change over only when one yields or sits in
 * a modal loop.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>

#include "platform/Thread.h"
#include "platform/Timer.h"
#include "tests/support/EventLoopWait.h"

namespace {

// A thread opens a real dialog on its own stack; the dialog paints and
// updates from a timer while another thread keeps counting.
TEST(ThreadScreens, DialogOpenedByAThreadPaintsWhileAnotherThreadRuns) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run the tests under xvfb-run";
  int passes = 0;
  bool stop = false;
  int passesWhenShot = 0;
  QPixmap shot;
  Thread counter([&] {
    while (!stop) {
      ++passes;
      Thread::Yield();
    }
  });
  Thread opener([&] {
    QDialog dialog;
    dialog.setWindowTitle("Opened by a thread");
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("Other thread's passes: 0");
    auto* bar = new QProgressBar();
    bar->setRange(0, 500);
    layout->addWidget(label);
    layout->addWidget(bar);
    dialog.resize(360, 120);
    Timer refresh([&] {
      label->setText(QString("Other thread's passes: %1").arg(passes));
      bar->setValue(std::min(passes, 500));
      QWindow* window = dialog.windowHandle();
      // Exposure is required as well as 500 passes, because grabWindow reads what is on the screen
      // and a window not yet exposed has nothing painted there.
      if (passes >= 500 && window && window->isExposed() && shot.isNull()) {
        passesWhenShot = passes;
        shot = dialog.screen()->grabWindow(dialog.winId());
        dialog.accept();
      }
    });
    refresh.SetPeriod(20);
    refresh.SetMode(Timer::kModeMultiple);
    dialog.exec();
  });
  counter.Run();
  opener.Run();
  ASSERT_TRUE(WaitFor([&] { return opener.State() == Thread::kNotRunning; }, 20000));
  // Set only after the opener has ended, since the dialog needs the count to keep rising until it
  // reaches 500.
  stop = true;
  ASSERT_TRUE(WaitFor([&] { return counter.State() == Thread::kNotRunning; }));
  EXPECT_GE(passesWhenShot, 500);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(shot.width(), 100);
  QString dir = qEnvironmentVariable("LQ_ARTIFACTS_DIR");
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/thread-modal-dialog.png"));
  }
}

}  // namespace
