// The tests' wait on the event loop: it ends when what it waits for holds or
// its time is up, whatever else ends the loops of the thread meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "tests/support/EventLoopWait.h"

namespace {

// The application's quit can come while a test waits (a quit queued as its
// last window closed, delivered in the test's loop); the wait must not take
// it for its own end.
TEST(EventLoopWait, AnApplicationExitDuringTheWaitDoesNotEndIt) {
  bool ready = false;
  QTimer::singleShot(5, [] { QCoreApplication::exit(0); });
  QTimer::singleShot(100, [&] { ready = true; });
  EXPECT_TRUE(WaitFor([&] { return ready; }));
  // And a wait whose event never comes still ends at its time.
  EXPECT_FALSE(WaitFor([] { return false; }, 50));
}

}  // namespace
