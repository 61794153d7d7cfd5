#include "platform/Thread.h"
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/EventLoopWait.h"

namespace {

// Sets a flag when destroyed: shows that a thread's stack was unwound.
struct UnwindWitness {
  bool* destroyed;
  ~UnwindWitness() { *destroyed = true; }
};

TEST(Thread, ThreadsInterleaveOnlyAtYields) {
  std::vector<std::string> log;
  Thread a([&] {
    log.push_back("a1");
    log.push_back("a2");
    Thread::Yield();
    log.push_back("a3");
    log.push_back("a4");
  });
  Thread b([&] {
    log.push_back("b1");
    Thread::Yield();
    log.push_back("b2");
    Thread::Yield();
    log.push_back("b3");
  });
  a.Run();
  b.Run();
  EXPECT_TRUE(log.empty()) << "a thread must not start before the event loop runs";
  ASSERT_TRUE(WaitFor([&] { return a.State() == Thread::kNotRunning && b.State() == Thread::kNotRunning; }));
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b1", "a3", "a4", "b2", "b3"}));
}

TEST(Thread, CurrentAndYieldOnThePlainEventLoop) {
  EXPECT_EQ(Thread::Current(), nullptr);
  Thread::Yield();  // a no-op, must not crash
  Thread* seen = nullptr;
  Thread t([&] { seen = Thread::Current(); });
  t.Run();
  ASSERT_TRUE(WaitFor([&] { return t.State() == Thread::kNotRunning; }));
  EXPECT_EQ(seen, &t);
  EXPECT_EQ(Thread::Current(), nullptr);
}

TEST(Thread, KillFromTheEventLoopUnwindsAtTheYieldItWaitsIn) {
  bool destroyed = false;
  int passes = 0;
  bool killed = false;
  bool ranOnAfterKill = false;
  Thread t([&] {
    UnwindWitness witness{&destroyed};
    for (;;) {
      ++passes;
      Thread::Yield();
      if (killed) ranOnAfterKill = true;
    }
  });
  t.Run();
  ASSERT_TRUE(WaitFor([&] { return passes >= 3; }));
  EXPECT_EQ(t.State(), Thread::kRunning);
  killed = true;
  t.Kill();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(t.State(), Thread::kNotRunning);
  int passesAtKill = passes;
  Spin(30);
  EXPECT_EQ(passes, passesAtKill);
  EXPECT_FALSE(ranOnAfterKill);
}

TEST(Thread, KillFromInsideTheThreadTakesEffectAtItsNextYield) {
  bool destroyed = false;
  bool beforeYield = false;
  bool afterYield = false;
  Thread* self = nullptr;
  Thread t([&] {
    UnwindWitness witness{&destroyed};
    self->Kill();
    EXPECT_EQ(self->State(), Thread::kRunning);
    beforeYield = true;
    Thread::Yield();
    afterYield = true;
  });
  self = &t;
  t.Run();
  ASSERT_TRUE(WaitFor([&] { return t.State() == Thread::kNotRunning; }));
  EXPECT_TRUE(beforeYield);
  EXPECT_FALSE(afterYield);
  EXPECT_TRUE(destroyed);
}

// A thread inside a modal loop cannot be unwound there: Kill takes effect at
// its first yield after the loop has ended, and until then the thread still
// reads as running (so the restart helper does not start a second copy).
TEST(Thread, KillOfAThreadInsideAModalLoopWaitsForTheLoopToEnd) {
  bool destroyed = false;
  bool loopEnded = false;
  bool afterYield = false;
  int stateAfterKill = -1;
  QEventLoop* modal = nullptr;
  Thread* self = nullptr;
  Thread t([&] {
    UnwindWitness witness{&destroyed};
    QEventLoop loop;
    modal = &loop;
    QTimer::singleShot(5, [&] {
      self->Kill();
      stateAfterKill = self->State();
      modal->quit();
    });
    loop.exec();
    loopEnded = true;
    Thread::Yield();
    afterYield = true;
  });
  self = &t;
  t.Run();
  ASSERT_TRUE(WaitFor([&] { return t.State() == Thread::kNotRunning; }));
  EXPECT_EQ(stateAfterKill, Thread::kRunning);
  EXPECT_TRUE(loopEnded);
  EXPECT_FALSE(afterYield);
  EXPECT_TRUE(destroyed);
}

// The restart pattern of the application's thread helper: kill a running
// thread, set its priority and run it again from the beginning.
TEST(Thread, KilledThreadRunsAgainFromTheBeginning) {
  int starts = 0;
  int passes = 0;
  Thread t([&] {
    ++starts;
    for (;;) {
      ++passes;
      Thread::Yield();
    }
  });
  t.Run();
  t.Run();  // still active: nothing happens
  ASSERT_TRUE(WaitFor([&] { return passes >= 2; }));
  EXPECT_EQ(starts, 1);
  if (t.State() < Thread::kNotRunning) t.Kill();
  t.SetPriority(10);
  ASSERT_EQ(t.State(), Thread::kNotRunning);
  t.Run();
  ASSERT_TRUE(WaitFor([&] { return starts == 2; }));
  EXPECT_EQ(t.Priority(), 10);
  t.Kill();
}

TEST(Thread, DestroyingAThreadThatWaitsAtAYieldUnwindsIt) {
  bool destroyed = false;
  bool started = false;
  auto t = std::make_unique<Thread>([&] {
    UnwindWitness witness{&destroyed};
    started = true;
    for (;;) Thread::Yield();
  });
  t->Run();
  ASSERT_TRUE(WaitFor([&] { return started; }));
  t.reset();
  EXPECT_TRUE(destroyed);
  Spin(10);  // the scheduler must have forgotten it
}

TEST(Thread, DestroyingAThreadThatNeverRanIsHarmless) {
  bool ran = false;
  {
    Thread t([&] { ran = true; });
    t.Run();
  }
  Spin(10);
  EXPECT_FALSE(ran);
}

TEST(Thread, AnExceptionEndsOnlyItsOwnThread) {
  std::string reported;
  Thread::SetExceptionReporter([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported = e.what();
    }
  });
  bool otherDone = false;
  Thread failing([] {
    Thread::Yield();
    throw std::runtime_error("worker failed");
  });
  Thread other([&] {
    for (int i = 0; i < 5; ++i) Thread::Yield();
    otherDone = true;
  });
  failing.Run();
  other.Run();
  ASSERT_TRUE(WaitFor([&] { return otherDone; }));
  EXPECT_EQ(failing.State(), Thread::kNotRunning);
  EXPECT_EQ(reported, "worker failed");
  Thread::SetExceptionReporter(nullptr);
}

TEST(Thread, SleepGivesWayForTheTimeAsked) {
  int otherPasses = 0;
  bool done = false, sawSleeping = false;
  Thread* sleeping = nullptr;
  Thread other([&] {
    while (!done) {
      ++otherPasses;
      if (sleeping && sleeping->State() == Thread::kSleeping) sawSleeping = true;
      Thread::Yield();
    }
  });
  // Timed and counted by the sleeper itself, so a test program that gets no
  // processor for a while cannot make the sleep look shorter than it was.
  qint64 slept = 0;
  int passesWhileAsleep = 0;
  Thread sleeper([&] {
    QElapsedTimer clock;
    clock.start();
    const int passesBefore = otherPasses;
    Thread::Sleep(60);
    slept = clock.elapsed();
    passesWhileAsleep = otherPasses - passesBefore;
    done = true;
  });
  sleeping = &sleeper;
  other.Run();
  sleeper.Run();
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_TRUE(sawSleeping);
  EXPECT_GE(slept, 60);
  EXPECT_GT(passesWhileAsleep, 0) << "the other thread ran while this one slept";
  ASSERT_TRUE(WaitFor([&] { return other.State() == Thread::kNotRunning; }));
}

TEST(Thread, SuspendedThreadGetsNoTurnsUntilResumed) {
  int passes = 0;
  Thread t([&] {
    for (;;) {
      ++passes;
      Thread::Yield();
    }
  });
  t.Run();
  ASSERT_TRUE(WaitFor([&] { return passes >= 1; }));
  t.Suspend();
  EXPECT_EQ(t.State(), Thread::kSuspended);
  int atSuspend = passes;
  Spin(30);
  EXPECT_EQ(passes, atSuspend);
  t.Resume();
  ASSERT_TRUE(WaitFor([&] { return passes > atSuspend; }));
  t.Kill();
  EXPECT_EQ(t.State(), Thread::kNotRunning);
}

// A thread that opens a modal loop (a dialog's exec or a plain nested event
// loop) must not stop the timers or the other threads, must not itself be
// resumed meanwhile, and event handlers run by that loop are not thread code.
class ThreadNestedLoop : public ::testing::TestWithParam<const char*> {};

TEST_P(ThreadNestedLoop, OtherThreadsAndTimersRunWhileAThreadSitsInAModalLoop) {
  const std::string kind = GetParam();
  std::vector<std::string> log;
  int otherPasses = 0;
  int ticks = 0;
  bool modalOpen = false;
  bool modalDone = false;
  Thread* currentInHandler = reinterpret_cast<Thread*>(1);
  std::unique_ptr<QDialog> dialog;
  QEventLoop* nested = nullptr;

  Thread modal([&] {
    log.push_back("before");
    Timer ticker([&] {
      ++ticks;
      currentInHandler = Thread::Current();
      Thread::Yield();  // an event handler inside the modal loop: a no-op
      if (ticks >= 3 && otherPasses >= 5) {
        if (dialog) dialog->accept();
        if (nested) nested->quit();
      }
    });
    ticker.SetPeriod(5);
    ticker.SetMode(Timer::kModeMultiple);
    modalOpen = true;
    if (kind == "dialog") {
      dialog = std::make_unique<QDialog>();
      dialog->exec();
    } else {
      QEventLoop loop;
      nested = &loop;
      loop.exec();
      nested = nullptr;
    }
    modalOpen = false;
    log.push_back("after");
    Thread::Yield();
    modalDone = true;
  });
  Thread other([&] {
    while (!modalDone) {
      if (modalOpen) ++otherPasses;
      Thread::Yield();
    }
  });
  modal.Run();
  other.Run();
  ASSERT_TRUE(WaitFor([&] { return modalDone && other.State() == Thread::kNotRunning; }));
  EXPECT_GE(ticks, 3);
  EXPECT_GE(otherPasses, 5);
  EXPECT_EQ(currentInHandler, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
}

INSTANTIATE_TEST_SUITE_P(Loops, ThreadNestedLoop, ::testing::Values("dialog", "eventloop"));

// Two threads each inside their own modal loop, the inner opened while the
// outer is open: a third thread keeps running and closes them innermost first
// (a loop opened inside another one has to end before it).
TEST(Thread, NestedModalLoopsInTwoThreads) {
  QEventLoop* outerLoop = nullptr;
  QEventLoop* innerLoop = nullptr;
  std::vector<std::string> log;
  Thread outer([&] {
    QEventLoop loop;
    outerLoop = &loop;
    loop.exec();
    outerLoop = nullptr;
    log.push_back("outer closed");
  });
  Thread inner([&] {
    while (!outerLoop) Thread::Yield();
    QEventLoop loop;
    innerLoop = &loop;
    loop.exec();
    innerLoop = nullptr;
    log.push_back("inner closed");
  });
  Thread third([&] {
    while (!innerLoop) Thread::Yield();
    for (int i = 0; i < 10; ++i) Thread::Yield();
    log.push_back("closing inner");
    innerLoop->quit();
    while (inner.State() != Thread::kNotRunning) Thread::Yield();
    log.push_back("closing outer");
    outerLoop->quit();
  });
  outer.Run();
  inner.Run();
  third.Run();
  ASSERT_TRUE(WaitFor([&] {
    return outer.State() == Thread::kNotRunning && inner.State() == Thread::kNotRunning &&
           third.State() == Thread::kNotRunning;
  }));
  EXPECT_EQ(log, (std::vector<std::string>{"closing inner", "inner closed", "closing outer", "outer closed"}));
}

}  // namespace
