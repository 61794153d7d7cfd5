#include <gtest/gtest.h>

#include "shell/SudoLines.h"

// sudo's lines as the shell and the password dialog take them. The shell's
// lines carry tool output too, so it takes sudo's refusal only where sudo puts
// it, at a line's start; the dialog's bash runs nothing but the test.
TEST(SudoLines, EachLineIsTakenForWhatItSays) {
  const String prompt = "[sudo] password for ann (" + SudoLines::PromptMarker() + "): ";
  struct Case {
    String line;
    bool prompt, authenticated, beginsTryAgain, holdsTryAgain, gaveUp, refusesAccount, endsAttempt;
  } cases[] = {
      {prompt, true, false, false, false, false, false, false},
      {SudoLines::PromptTemplate(), false, false, false, false, false, false, false},  // unexpanded: printed, not asked
      {"[sudo] password for ann: ", false, false, false, false, false, false, false},  // no marker: never answered
      {"AUTHENTICATED", false, true, false, false, false, false, true},
      {"bash-5.2$ AUTHENTICATED", false, true, false, false, false, false, true},
      {"NOT AUTHENTICATED", false, false, false, false, false, false, false},
      {"Sorry, try again.", false, false, true, true, false, false, true},
      {"tool says: Sorry, try again.", false, false, false, true, false, false, false},
      {"sudo: 3 incorrect password attempts", false, false, false, false, true, false, true},
      {"ann is not in the sudoers file.  This incident will be reported.", false, false, false, false, false, true,
       true},
      {"sudo: timed out reading password", false, false, false, false, false, false, true},
      {"Delvemark,0,FilesCreated", false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.bytes());
    EXPECT_EQ(SudoLines::IsPrompt(c.line), c.prompt);
    EXPECT_EQ(SudoLines::IsAuthenticated(c.line), c.authenticated);
    EXPECT_EQ(SudoLines::BeginsTryAgain(c.line), c.beginsTryAgain);
    EXPECT_EQ(SudoLines::HoldsTryAgain(c.line), c.holdsTryAgain);
    EXPECT_EQ(SudoLines::GaveUpAfterRefusals(c.line), c.gaveUp);
    EXPECT_EQ(SudoLines::RefusesAccount(c.line), c.refusesAccount);
    EXPECT_EQ(SudoLines::EndsAttempt(c.line), c.endsAttempt);
  }
}
