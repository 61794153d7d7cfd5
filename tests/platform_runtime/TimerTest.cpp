/*
 * Checks when a timer fires, what its mode reads at that moment, and what its action may do: arm
 * it again, change its period, open a nested event loop or destroy it. Timers and threads advance
 * only while WaitFor or Spin runs the event loop, so counters are plain locals captured by
 * reference. A Spin after the expected firing shows that no further one follows.
 */
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <QEventLoop>

#include <memory>

#include "platform/Thread.h"
#include "tests/support/EventLoopWait.h"

namespace {

TEST(Timer, SingleShotFiresOnceAndReadsOffInItsAction) {
  Timer timer;
  int fired = 0;
  int modeInAction = -1;
  timer.SetAction([&] {
    ++fired;
    modeInAction = timer.Mode();
  });
  timer.SetPeriod(5);
  EXPECT_EQ(timer.Mode(), Timer::kModeOff);
  Spin(20);
  EXPECT_EQ(fired, 0) << "a timer that is off must not fire";
  timer.SetMode(Timer::kModeSingle);
  ASSERT_TRUE(WaitFor([&] { return fired == 1; }));
  EXPECT_EQ(modeInAction, Timer::kModeOff);
  Spin(30);
  EXPECT_EQ(fired, 1);
}

TEST(Timer, SingleShotActionMayArmItselfAgain) {
  Timer timer;
  int fired = 0;
  timer.SetPeriod(2);
  timer.SetAction([&] {
    // Works only because the mode is already off when the action starts; were it switched off
    // afterwards, this call would be undone. Firings 1 and 2 arm the timer again, the third does
    // not.
    if (++fired < 3) timer.SetMode(Timer::kModeSingle);
  });
  timer.SetMode(Timer::kModeSingle);
  ASSERT_TRUE(WaitFor([&] { return fired == 3; }));
  Spin(20);
  EXPECT_EQ(fired, 3);
}

TEST(Timer, RepeatingTimerFiresUntilSwitchedOff) {
  int fired = 0;
  Timer timer([&] { ++fired; });
  timer.SetPeriod(2);
  timer.SetMode(Timer::kModeMultiple);
  ASSERT_TRUE(WaitFor([&] { return fired >= 4; }));
  EXPECT_EQ(timer.Mode(), Timer::kModeMultiple);
  timer.SetMode(Timer::kModeOff);
  int atOff = fired;
  Spin(20);
  EXPECT_EQ(fired, atOff);
}

// The device poller's rescan: a running 3000 ms timer set to 1 ms ticks at
// once, and its action sets the period back.
TEST(Timer, PeriodChangedWhileRunningTakesEffectAtOnce) {
  int fired = 0;
  Timer timer;
  timer.SetAction([&] {
    ++fired;
    timer.SetPeriod(3000);
  });
  timer.SetPeriod(3000);
  timer.SetMode(Timer::kModeMultiple);
  Spin(20);
  EXPECT_EQ(fired, 0);
  // The 3000 ms wait under way is replaced, so the first tick comes within WaitFor. The action
  // restores 3000 ms, which leaves the 30 ms Spin below without a second tick; at 1 ms it would
  // see many.
  timer.SetPeriod(1);
  ASSERT_TRUE(WaitFor([&] { return fired == 1; }));
  EXPECT_EQ(timer.Period(), 3000);
  Spin(30);
  EXPECT_EQ(fired, 1);
}

TEST(Timer, ActionThatOpensAModalLoopLeavesOtherTimersAndThreadsRunning) {
  int ticks = 0;
  int threadPasses = 0;
  bool modalEnded = false;
  QEventLoop* modal = nullptr;
  Timer ticker([&] {
    ++ticks;
    // The ticker may run before the loop opens, hence the null test. Thread passes count only
    // while modal is set, so reaching 3 proves that the worker ran during the nested loop.
    if (modal && ticks >= 3 && threadPasses >= 3) modal->quit();
  });
  Timer opener([&] {
    QEventLoop loop;
    modal = &loop;
    loop.exec();
    modal = nullptr;
    modalEnded = true;
  });
  Thread worker([&] {
    while (!modalEnded) {
      if (modal) ++threadPasses;
      Thread::Yield();
    }
  });
  ticker.SetPeriod(3);
  ticker.SetMode(Timer::kModeMultiple);
  opener.SetPeriod(1);
  opener.SetMode(Timer::kModeSingle);
  worker.Run();
  ASSERT_TRUE(WaitFor([&] { return modalEnded; }));
  EXPECT_GE(ticks, 3);
  EXPECT_GE(threadPasses, 3);
  ASSERT_TRUE(WaitFor([&] { return worker.State() == Thread::kNotRunning; }));
}

// A window that closes itself from its timer's action destroys the timer
// while the action runs.
TEST(Timer, ActionMayDestroyItsOwnTimer) {
  auto timer = std::make_unique<Timer>();
  bool fired = false;
  timer->SetAction([&] {
    fired = true;
    timer.reset();
  });
  timer->SetPeriod(1);
  timer->SetMode(Timer::kModeMultiple);
  ASSERT_TRUE(WaitFor([&] { return fired; }));
  EXPECT_EQ(timer, nullptr);
  // Gives a repeating 1 ms timer several periods in which a leftover tick would show up after the
  // destruction.
  Spin(10);
}

}  // namespace
