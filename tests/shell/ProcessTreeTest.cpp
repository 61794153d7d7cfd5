// The processes a shell is taken to have started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "shell/ProcessTree.h"

namespace {

bool Holds(const std::vector<ProcessTree::Member>& members, int pid) {
  return std::any_of(members.begin(), members.end(), [pid](const ProcessTree::Member& m) { return m.pid == pid; });
}

// A child caught before it has made a session of its own is still in ours:
// the snapshot takes the child, never the rest of our session (us included).
TEST(ProcessTree, AChildStillInOurSessionBringsNoneOfOurs) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  const auto members = ProcessTree::Snapshot(child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(Holds(members, child));
  EXPECT_FALSE(Holds(members, getpid()));
  EXPECT_FALSE(Holds(members, getppid()));
}

// Once it leads a session, the members of that session count too, also
// those that are not its descendants any more.
TEST(ProcessTree, ASessionLeaderBringsItsSession) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    setsid();
    // A grandchild left behind by a child that ended: no longer a descendant.
    if (fork() == 0) {
      if (fork() == 0) {
        (void)!write(ready[1], "x", 1);
        pause();
      }
      _exit(0);
    }
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  usleep(50 * 1000);
  const auto members = ProcessTree::Snapshot(leader);
  EXPECT_TRUE(Holds(members, leader));
  EXPECT_GE(members.size(), 2u);
  EXPECT_FALSE(Holds(members, getpid()));
  EXPECT_TRUE(ProcessTree::KillLiving(members, "", false));
  waitpid(leader, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
