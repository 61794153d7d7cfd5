/*
 * Checks the parsing of a process stat line, first on made-up texts and then on the running test
 * process, whose values the system calls confirm.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ProcessStat.h"

// A program's name may hold blanks and parentheses: the fields that follow are
// found from the last ")".
TEST(ProcessStat, FieldsAfterANameThatLooksLikeFields) {
  // The name runs from the first "(" to the last ")", so the state is R, not S, and 987654 is the
  // 22nd field.
  const std::string text = "4242 (a) S 1 2 3 (b) R 7 8 9 0 0 4194560 0 0 0 0 0 0 0 0 20 0 1 0 987654 0 0\n";
  auto stat = ParseProcessStat(4242, text);
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->name, "a) S 1 2 3 (b");
  EXPECT_EQ(stat->state, 'R');
  EXPECT_EQ(stat->ppid, 7);
  EXPECT_EQ(stat->group, 8);
  EXPECT_EQ(stat->session, 9);
  EXPECT_EQ(stat->startTime, 987654u);
  EXPECT_FALSE(stat->Ended());
}

TEST(ProcessStat, TextsThatAreNoStat) {
  // In order: nothing, no parentheses, parentheses the wrong way round, and too few fields after
  // the name.
  for (const char* text : {"", "12 name S 1 2 3", "12 )bad( S 1 2 3", "12 (short) S 1 2"}) {
    EXPECT_FALSE(ParseProcessStat(12, text)) << text;
  }
}

TEST(ProcessStat, ThisProcessIsListed) {
  auto self = ReadProcessStat(getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->ppid, getppid());
  EXPECT_EQ(self->session, getsid(0));
  bool listed = false;
  for (const ProcessStat& stat : AllProcessStats()) listed = listed || stat.pid == getpid();
  EXPECT_TRUE(listed);
}
