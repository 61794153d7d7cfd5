#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>

#include "core/ThreadRun.h"
#include "platform/Thread.h"
#include "tests/support/EventLoopWait.h"

using gKestrelmoorGlobals1::Thread_Run;

TEST(ThreadRun, StartsRestartsAndIgnoresNull) {
  Thread_Run(nullptr);

  int starts = 0;
  int passes = 0;
  bool release = false;
  Thread worker([&] {
    ++starts;
    passes = 0;
    while (!release) {
      ++passes;
      Thread::Yield();
    }
  });
  ASSERT_EQ(worker.State(), Thread::kNotRunning);

  // A thread that never ran: priority 10, then it runs.
  Thread_Run(&worker);
  EXPECT_EQ(worker.Priority(), 10);
  ASSERT_TRUE(WaitFor([&] { return passes > 3; }));
  EXPECT_EQ(starts, 1);

  // A running thread is killed and started again from the beginning.
  worker.SetPriority(5);
  Thread_Run(&worker);
  EXPECT_EQ(worker.Priority(), 10);
  ASSERT_TRUE(WaitFor([&] { return starts == 2 && passes > 3; }));
  EXPECT_LT(worker.State(), Thread::kNotRunning);

  release = true;
  ASSERT_TRUE(WaitFor([&] { return worker.State() == Thread::kNotRunning; }));

  // A finished thread runs again too.
  release = false;
  Thread_Run(&worker);
  ASSERT_TRUE(WaitFor([&] { return starts == 3; }));
  release = true;
  ASSERT_TRUE(WaitFor([&] { return worker.State() == Thread::kNotRunning; }));
}
