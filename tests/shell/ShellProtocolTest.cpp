// The privileged shell against a fake sudo on a real terminal: the queue and
// its markers, the password exchange (stored, refused, asked for, cancelled),
// the sudoers refusal, boot-disc mode, interrupting and stopping tools, and
// after each run that the password went nowhere it should not.
#include <gtest/gtest.h>

#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "ShellTestSupport.h"
#include "core/GlobalState.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"
#include "shell/AuthenticateWindow.h"
#include "shell/ShellTexts.h"

using namespace gKestrelmoorGlobals1;

namespace {

class ShellProtocolTest : public ShellFixture {};

// Index of the first line equal to text, -1 when none.
int IndexOf(const std::vector<String>& lines, const String& text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].equalsExactly(text)) return static_cast<int>(i);
  }
  return -1;
}

// Types passwords[next] once the dialog takes input, and the rest in turn
// after it; from the dialog's own loop, never from a loop of the hook's.
void TypeInTurn(gAuthenticateWindow& dialog, std::vector<String> passwords, size_t next) {
  if (next == passwords.size()) return;
  WhenReady(
      dialog, [&dialog] { return dialog.IsClosed() || dialog.Get<PushButton>("pb", 1)->Enabled(); },
      [&dialog, passwords, next] {
        if (dialog.IsClosed()) return;
        dialog.Get<TextField>("efield", 1)->SetText(passwords[next]);
        dialog.Get<PushButton>("pb", 1)->Push();
        TypeInTurn(dialog, passwords, next + 1);
      },
      [&dialog] {
        ADD_FAILURE() << "the dialog did not take input again";
        dialog.Close();  // rather than leave the test waiting
      });
}

// Answers the next password dialog: each password in turn, waiting after a
// refused one until the dialog takes input again.
void AnswerDialog(std::vector<String> passwords) {
  TestHooks::AnswerNextModal(
      [passwords](Window& window) { TypeInTurn(dynamic_cast<gAuthenticateWindow&>(window), passwords, 0); });
}

// Types the password and presses OK once ready holds; closes the dialog
// with a failure when it never does.
void AnswerWhen(gAuthenticateWindow& dialog, const char* password, std::function<bool()> ready, const char* what) {
  WhenReady(
      dialog, std::move(ready),
      [&dialog, password] {
        dialog.Get<TextField>("efield", 1)->SetText(password);
        dialog.Get<PushButton>("pb", 1)->Push();
      },
      [&dialog, what] {
        ADD_FAILURE() << what;
        dialog.Close();
      });
}

TEST_F(ShellProtocolTest, QueueRunsInOrderEachCommandAfterTheOneBefore) {
  Owner owner;
  owner.shell.commandslist = {"sudo echo first;sudo -k", "sudo echo second;sudo -k", "sudo echo third;sudo -k"};
  owner.shell.Initialise();
  ASSERT_TRUE(owner.WaitForLine("ALLDONE"));

  const auto& lines = owner.lines;
  const int first = IndexOf(lines, "first"), second = IndexOf(lines, "second"), third = IndexOf(lines, "third");
  ASSERT_GE(first, 0);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_LT(third, IndexOf(lines, "ALLDONE"));
  // The shell's own markers stay with it; those after the answer reach the owner.
  for (const char* consumed : {"AUTHENTICATED", "DONEXT"}) EXPECT_EQ(IndexOf(lines, consumed), -1) << consumed;
  EXPECT_GE(IndexOf(lines, "AUTHENTIKILL"), 0);
  EXPECT_GE(IndexOf(lines, "PROCESSEDAUTHENTICATION"), 0);
  EXPECT_TRUE(owner.shell.commandslist.empty());
  EXPECT_GE(owner.done, 1);

  // One authentication and three commands, each answered once, rightly.
  EXPECT_EQ(CountCalls("answer:right"), 4);
  EXPECT_EQ(CountCalls("answer:wrong") + CountCalls("answer:sentinel"), 0);
  EXPECT_EQ(CountCalls("call:echo first"), 1);

  const String log = LogText();
  for (const char* entry :
       {"Initializing a new authenticated shell", "Starting Bash",
        "@@@ sudo echo AUTHENTICATED ; sudo -k ; echo AUTHENTIKILL ; echo PROCESSEDAUTHENTICATION",
        "- sudo echo first;sudo -k", "!!! sudo echo second;sudo -k", "Password sent:", "### first"}) {
    EXPECT_GT(log.findExact(entry), 0) << entry;
  }
  ExpectConfidential(lines);  // also while the shell still runs
  owner.shell.KillYourself("Scan Shell");
  EXPECT_FALSE(owner.shell.IsRunning());
  EXPECT_GT(LogText().findExact("Trying to kill Scan Shell"), 0);
  ExpectConfidential(lines);
}

TEST_F(ShellProtocolTest, RefusedStoredPasswordIsReplacedThroughTheDialog) {
  gRootPass = "stale-guess";
  AnswerDialog({"wrong-one", kPassword});
  Owner owner;
  owner.shell.commandslist = {"sudo echo ran;sudo -k"};
  owner.shell.Initialise();
  ASSERT_TRUE(owner.WaitForLine("ALLDONE"));

  EXPECT_TRUE(owner.Has("ran"));
  EXPECT_EQ(TestHooks::ModalTitles().size(), 1u);
  EXPECT_TRUE(gRootPass.equalsExactly(kPassword));
  EXPECT_FALSE(gDoQuit);
  // The stale one once from the shell, the mistyped one once from the
  // dialog's test; nothing known to be wrong, and never the sentinel.
  EXPECT_EQ(CountCalls("answer:wrong"), 2);
  EXPECT_EQ(CountCalls("answer:sentinel"), 0);
  owner.shell.KillYourself("Scan Shell");
  ExpectConfidential(owner.lines);
}

TEST_F(ShellProtocolTest, NoKnownPasswordAsksAtTheFirstPromptWithoutSendingTheSentinel) {
  gRootPass = "NoPasswordSupplied";  // either spelling
  AnswerDialog({kPassword});
  Owner owner;
  owner.shell.commandslist = {"sudo echo ran;sudo -k"};
  owner.shell.Initialise();
  ASSERT_TRUE(owner.WaitForLine("ALLDONE"));
  EXPECT_TRUE(owner.Has("ran"));
  EXPECT_EQ(TestHooks::ModalTitles().size(), 1u);
  EXPECT_EQ(CountCalls("answer:sentinel") + CountCalls("answer:wrong"), 0);
  owner.shell.KillYourself("Scan Shell");
  ExpectConfidential(owner.lines);
}

TEST_F(ShellProtocolTest, ShellsThatMeetAPromptWhileTheDialogIsOpenWaitForItsAnswer) {
  gRootPass = kNoPasswordSupplied;
  Owner first, second;
  first.shell.commandslist = {"sudo echo one;sudo -k"};
  second.shell.commandslist = {"sudo echo two;sudo -k"};
  TestHooks::AnswerNextModal([&](Window& window) {
    // The second shell meets its prompt while this dialog is open: the log
    // shows a second prompt.
    second.shell.Initialise();
    AnswerWhen(
        dynamic_cast<gAuthenticateWindow&>(window), kPassword,
        [this] {
          const std::string log = LogText().toStdString();
          size_t prompts = 0;
          for (size_t at = log.find("[sudo] password for "); at != std::string::npos;
               at = log.find("[sudo] password for ", at + 1))
            ++prompts;
          return prompts >= 2;
        },
        "the second shell never met its prompt");
  });
  first.shell.Initialise();
  ASSERT_TRUE(first.WaitForLine("ALLDONE"));
  ASSERT_TRUE(second.WaitForLine("ALLDONE"));
  EXPECT_TRUE(first.Has("one"));
  EXPECT_TRUE(second.Has("two"));
  EXPECT_EQ(TestHooks::ModalTitles().size(), 1u);
  // Nobody answered a prompt before the password was known to be right.
  EXPECT_EQ(CountCalls("answer:wrong") + CountCalls("answer:sentinel"), 0);
  first.shell.KillYourself("Scan Shell");
  second.shell.KillYourself("Preview Shell");
  ExpectConfidential(first.lines);
}

TEST_F(ShellProtocolTest, CancelSetsDoQuitStopsTheShellAndNoDialogFollows) {
  gRootPass = kNoPasswordSupplied;
  TestHooks::PressInNextModal("pb", 0);
  Owner owner;
  owner.shell.commandslist = {"sudo echo never;sudo -k"};
  owner.shell.Initialise();
  const int bash = owner.shell.PID();
  ASSERT_GT(bash, 0);
  const std::vector<int> started = Descendants(bash);
  ASSERT_TRUE(WaitFor([&] { return gDoQuit && !owner.shell.IsRunning(); }));
  EXPECT_EQ(TestHooks::ModalTitles().size(), 1u);
  EXPECT_FALSE(owner.Has("never"));
  EXPECT_EQ(CountCalls("call:echo never"), 0);
  EXPECT_TRUE(owner.shell.failed);
  EXPECT_GE(owner.done, 1);
  for (int pid : started) EXPECT_TRUE(WaitFor([pid] { return !ProcessAlive(pid); })) << pid;
  EXPECT_GT(LogText().findExact("Trying to kill Internal PassFail"), 0);

  // Another shell of the run meets a prompt with no password known: it
  // stops itself instead of asking again.
  Owner second;
  second.shell.commandslist = {"sudo echo never;sudo -k"};
  second.shell.Initialise();
  ASSERT_TRUE(WaitFor([&] { return !second.shell.IsRunning(); }));
  EXPECT_EQ(TestHooks::ModalTitles().size(), 1u);
  EXPECT_FALSE(second.Has("never"));
  ExpectConfidential(owner.lines);
}

// A task that cannot run because the password dialog was cancelled says so,
// and how to get the dialog back (it does not come again in this run): at
// the cancel itself and at every later try, each in its own task's words. A
// shell whose owner tells the user nothing says nothing.
TEST_F(ShellProtocolTest, ATaskLeftWithoutThePasswordSaysTheDialogWasCancelled) {
  gRootPass = kNoPasswordSupplied;
  TestHooks::PressInNextModal("pb", 0);
  Owner owner;
  owner.shell.Task = "The scan";
  owner.shell.commandslist = {"sudo echo never;sudo -k"};
  owner.shell.Initialise();
  ASSERT_TRUE(WaitFor([&] { return !owner.errors.empty() && !owner.shell.IsRunning(); }));
  EXPECT_EQ(owner.errors, (std::vector<String>{ShellTexts::PasswordDialogCancelled("The scan")}));
  EXPECT_EQ(owner.errors[0].findExact("The scan needs the administrator password; the password dialog was cancelled"),
            1)
      << owner.errors[0];
  EXPECT_GT(owner.errors[0].findExact("start it again"), 0) << owner.errors[0];

  Owner later;
  later.shell.Task = "The preview";
  later.shell.commandslist = {"sudo echo never;sudo -k"};
  later.shell.Initialise();
  ASSERT_TRUE(WaitFor([&] { return !later.errors.empty() && !later.shell.IsRunning(); }));
  EXPECT_EQ(later.errors, (std::vector<String>{ShellTexts::PasswordDialogCancelled("The preview")}));
  EXPECT_FALSE(later.Has("never"));
  EXPECT_EQ(TestHooks::ModalTitles().size(), 1u) << "one dialog, and no message shown by the shell itself";

  gAuthenticatedShell silent;
  silent.commandslist = {"sudo echo never;sudo -k"};
  silent.Initialise();
  ASSERT_TRUE(WaitFor([&] { return silent.failed && !silent.IsRunning(); }));
  EXPECT_EQ(TestHooks::ModalTitles().size(), 1u);
  ExpectConfidential(owner.lines);
}

TEST_F(ShellProtocolTest, AccountOutsideSudoersEndsTheRun) {
  qputenv("FAKE_SUDO_REFUSE", "1");
  TestHooks::PressInNextModal("PushButton3", 1);  // the administrator-access message
  Owner owner;
  owner.shell.commandslist = {"sudo echo never;sudo -k"};
  owner.shell.Initialise();
  ASSERT_TRUE(WaitFor([&] { return quits_ > 0; }));
  EXPECT_TRUE(gDoQuit);
  EXPECT_TRUE(owner.shell.failed);
  EXPECT_FALSE(owner.shell.IsRunning());
  EXPECT_FALSE(owner.Has("never"));
  ASSERT_EQ(TestHooks::ModalTitles().size(), 1u);  // the message, no password dialog
  EXPECT_FALSE(TestHooks::ModalTitles()[0] == "Authenticate");
  ExpectConfidential(owner.lines);
}

TEST_F(ShellProtocolTest, BootDiscModeRunsTheQueueWithoutSudo) {
  UseBootDiscMode();
  gRootPass = kNoPasswordSupplied;
  Owner owner;
  owner.shell.commandslist = {"echo one", "echo two"};
  owner.shell.Initialise();
  ASSERT_TRUE(owner.WaitForLine("ALLDONE"));
  EXPECT_LT(IndexOf(owner.lines, "one"), IndexOf(owner.lines, "two"));
  EXPECT_TRUE(SudoUnused());
  EXPECT_TRUE(TestHooks::ModalTitles().empty());
  EXPECT_GT(LogText().findExact("@@@ echo AUTHENTICATED ; echo AUTHENTIKILL ; echo PROCESSEDAUTHENTICATION"), 0);
  owner.shell.KillYourself("Scan Shell");
}

TEST_F(ShellProtocolTest, InterruptCharacterStopsTheRunningToolAndTheQueueGoesOn) {
  Owner owner;
  owner.shell.commandslist = {"sudo sleep 3217;sudo -k", "echo after"};
  owner.shell.Initialise();
  // The tool itself, not the sudo that starts it (whose command line holds
  // the same words): until sudo has read its password, an interrupt would
  // leave that line to bash.
  ASSERT_TRUE(WaitFor([] { return ProgramRunning({"sleep", "3217"}); }));
  owner.shell.Interrupt();
  owner.shell.Tickle();
  ASSERT_TRUE(owner.WaitForLine("after"));
  EXPECT_FALSE(ProgramRunning({"sleep", "3217"}));
  owner.shell.KillYourself("Scan Shell");
  ExpectConfidential(owner.lines);
}

TEST_F(ShellProtocolTest, StopEndsEveryProcessOfTheShellInBothModes) {
  for (bool bootDisc : {false, true}) {
    SCOPED_TRACE(bootDisc ? "boot-disc mode" : "sudo mode");
    if (bootDisc) UseBootDiscMode();
    Owner owner;
    // A tool that ignores the hang-up, the interrupt and the termination
    // signal, so only a kill ends it.
    owner.shell.commandslist = {gSudo + "bash -c 'trap \"\" HUP INT TERM; echo STARTED; exec sleep 4321'" + gSudoKill};
    owner.shell.Initialise();
    ASSERT_TRUE(owner.WaitForLine("STARTED"));
    const int doneBefore = owner.done;
    const std::vector<int> started = Descendants(owner.shell.PID());
    owner.shell.KillYourself("Scan Shell");
    EXPECT_FALSE(owner.shell.IsRunning());
    EXPECT_EQ(owner.done, doneBefore + 1);
    // The processes end off the event loop, which goes on meanwhile.
    EXPECT_TRUE(WaitFor([] { return !ProcessRunning("sleep 4321"); }));
    for (int pid : started) EXPECT_TRUE(WaitFor([pid] { return !ProcessAlive(pid); })) << pid;
    EXPECT_TRUE(TestHooks::ModalTitles().empty());
    // Stopping a stopped shell writes nothing and still raises Done.
    owner.shell.KillYourself("Scan Shell");
    EXPECT_EQ(owner.done, doneBefore + 2);
    ExpectConfidential(owner.lines);
  }
}

// A prompt that comes in two reads, and a sudo that lets the terminal echo
// the answer: each prompt is answered once, and the echoed password reaches
// neither the owner nor the log.
TEST_F(ShellProtocolTest, PromptVariantsAreAnsweredOnceAndThePasswordNeverShows) {
  for (const char* variant : {"FAKE_SUDO_SPLIT", "FAKE_SUDO_ECHO"}) {
    SCOPED_TRACE(variant);
    qputenv(variant, "1");
    Owner owner;
    owner.shell.commandslist = {"sudo echo ran;sudo -k"};
    owner.shell.Initialise();
    ASSERT_TRUE(owner.WaitForLine("ALLDONE"));
    EXPECT_TRUE(owner.Has("ran"));
    owner.shell.KillYourself("Scan Shell");
    qunsetenv(variant);
  }
  EXPECT_EQ(CountCalls("answer:right"), 4);
  EXPECT_EQ(CountCalls("answer:wrong") + CountCalls("answer:sentinel"), 0);
  ExpectConfidential();
}

// sudo ends its prompt's line once it has read the answer, before the
// command runs: that empty rest of the prompt's line is sudo's, and an owner
// that refuses what it does not expect (the salvage) must never see it. A
// line the command itself leaves empty still reaches the owner.
TEST_F(ShellProtocolTest, TheEndOfSudosPromptLineIsNotTakenForTheCommandsLine) {
  for (const char* feedback : {"", "1"}) {  // with pwfeedback, a "*" for each character read
    SCOPED_TRACE(std::string("FAKE_SUDO_FEEDBACK=") + feedback);
    qputenv("FAKE_SUDO_FEEDBACK", feedback);
    Owner owner;
    owner.shell.commandslist = {"sudo printf '#,0\\n\\n#,1\\n';sudo -k"};
    owner.shell.Initialise();
    ASSERT_TRUE(owner.WaitForLine("ALLDONE"));
    const std::vector<String> expected{"AUTHENTIKILL", "PROCESSEDAUTHENTICATION", "#,0", "", "#,1", "ALLDONE"};
    EXPECT_EQ(owner.lines, expected);
    owner.shell.KillYourself("Scan Shell");
  }
  qunsetenv("FAKE_SUDO_FEEDBACK");
  EXPECT_EQ(CountCalls("answer:right"), 4);
}

// A short password that turns up inside other lines. One inside the markers:
// the markers still work and reach the owner, while a tool's line that holds
// it does not. Only a line that may echo a password the shell wrote is
// withheld: once sudo has taken it in (its command's output has begun), a
// tool line that holds the password's letters by chance (a short password
// inside a device path) is the tool's own and goes on; right after a write
// such a line may be the echo. The log never shows it.
TEST_F(ShellProtocolTest, ShortPasswordsInsideOtherLinesWithholdOnlyWhatMayBeAnEcho) {
  struct Case {
    const char* password;
    std::vector<String> commands;
    std::vector<String> handedOn;
    String withheld;
    int rightAnswers;         // -1: not counted
    const char* loggedAs;     // how a line holding it shows in the log, or nullptr
    const char* neverLogged;  // or nullptr
  } cases[] = {
      {"NE",
       {"sudo echo ONE-LINE;sudo -k", "sudo echo plain;sudo -k"},
       {"plain", "PROCESSEDAUTHENTICATION"},
       "ONE-LINE",
       3,
       nullptr,
       nullptr},
      {"oop",
       {"sudo echo started;echo found,/dev/loop0p2;sudo -k", "sudo echo oops-at-once;sudo -k"},
       {"started", "found,/dev/loop0p2"},
       "oops-at-once",
       -1,
       "/dev/l********0p2",
       "/dev/loop0p2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    QFile secret(state_.filePath("secret"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly | QIODevice::Truncate));
    secret.write(c.password);
    secret.close();
    gRootPass = c.password;
    const int answersBefore = CountCalls("answer:right");
    Owner owner;
    owner.shell.commandslist = c.commands;
    owner.shell.Initialise();
    ASSERT_TRUE(owner.WaitForLine("ALLDONE"));
    for (const String& line : c.handedOn) EXPECT_TRUE(owner.Has(line)) << line;
    EXPECT_FALSE(owner.Has(c.withheld));
    if (c.rightAnswers >= 0) {
      EXPECT_EQ(CountCalls("answer:right") - answersBefore, c.rightAnswers);
    }
    if (c.neverLogged) {
      EXPECT_EQ(LogText().findExact(c.neverLogged), 0);
    }
    if (c.loggedAs) {
      EXPECT_GT(LogText().findExact(c.loggedAs), 0);
    }
    owner.shell.KillYourself("Scan Shell");
  }
}

// Another shell's dialog is open while a sudo of this shell asks; that sudo
// gives up before the dialog closes. The password must not go to whatever
// reads the terminal then (bash would run it as a command and print it).
TEST_F(ShellProtocolTest, PromptThatGaveUpWhileADialogWasOpenIsNotAnsweredLater) {
  qputenv("FAKE_SUDO_TIMEOUT", "3");  // long enough for a loaded machine to answer a prompt
  const QString go = state_.filePath("go");
  Owner held, asking;
  // Authenticates at once; its command's sudo asks only once the dialog is open.
  held.shell.commandslist = {"while [ ! -e '" + String::FromQString(go) +
                             "' ]; do sleep 0.05; done; sudo echo late;sudo -k"};
  held.shell.Initialise();
  ASSERT_TRUE(held.WaitForLine("PROCESSEDAUTHENTICATION"));

  gRootPass = "stale-guess";  // refused: the asking shell opens the dialog
  TestHooks::AnswerNextModal([&](Window& window) {
    QFile(go).open(QIODevice::WriteOnly);
    // The held sudo asks, gives up, and its queue runs out; the asking
    // shell's own second prompt gives up meanwhile too.
    AnswerWhen(
        dynamic_cast<gAuthenticateWindow&>(window), kPassword,
        [&] { return held.Has("ALLDONE") && CountCalls("timeout") == 2; },
        "the held shell's queue did not run out, or the prompts did not time out");
  });
  asking.shell.commandslist = {"sudo echo asked;sudo -k"};
  asking.shell.Initialise();
  // The asking shell's authentication ended while the dialog was open; once
  // the password is known its queue runs.
  ASSERT_TRUE(asking.WaitForLine("ALLDONE"));
  EXPECT_TRUE(asking.Has("asked"));
  Spin(500);  // whatever the held shell wrote would have answered by now
  EXPECT_FALSE(held.Has("late"));
  EXPECT_TRUE(held.LinesContaining("command not found").empty());
  EXPECT_TRUE(asking.LinesContaining("command not found").empty());
  EXPECT_TRUE(gRootPass.equalsExactly(kPassword));
  EXPECT_EQ(TestHooks::ModalTitles().size(), 1u);
  held.shell.KillYourself("Scan Shell");
  asking.shell.KillYourself("Preview Shell");
  ExpectConfidential();
}

// An authentication that ends before this shell's answer was refused (its
// sudo gave up on a prompt nobody answered in time, or the user may not run
// sudo at all) says nothing about the stored password: it stays, and no
// dialog asks for another.
TEST_F(ShellProtocolTest, AuthenticationEndingWithoutARefusedAnswerKeepsTheSharedPassword) {
  struct Case {
    const char* name;
    const char* variable;
    const char* value;
    bool holdEventLoop;  // so the prompt waits past its time-out
  } cases[] = {{"prompt timed out", "FAKE_SUDO_TIMEOUT", "1", true},
               {"user may not run sudo", "FAKE_SUDO_NOT_ALLOWED", "1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gRootPass = kPassword;
    qputenv(c.variable, c.value);
    Owner owner;
    owner.shell.commandslist = {"echo queued"};
    owner.shell.Initialise();
    if (c.holdEventLoop) {
      // Held until the unanswered prompt has timed out, however long the
      // machine takes to get there.
      QElapsedTimer held;
      held.start();
      while (CountCalls("timeout") == 0 && held.elapsed() < kEventWaitMs) QThread::msleep(20);
      ASSERT_EQ(CountCalls("timeout"), 1) << "the prompt never timed out";
    }
    ASSERT_TRUE(owner.WaitForLine("PROCESSEDAUTHENTICATION"));
    qunsetenv(c.variable);
    EXPECT_TRUE(gRootPass.equalsExactly(kPassword));

    Owner other;  // another shell of the run goes on with the stored password
    other.shell.commandslist = {"sudo echo other;sudo -k"};
    other.shell.Initialise();
    ASSERT_TRUE(other.WaitForLine("ALLDONE"));
    EXPECT_TRUE(other.Has("other"));
    EXPECT_TRUE(gRootPass.equalsExactly(kPassword));
    EXPECT_TRUE(TestHooks::ModalTitles().empty());
    EXPECT_TRUE(owner.LinesContaining("command not found").empty());
    owner.shell.KillYourself("Scan Shell");
    other.shell.KillYourself("Preview Shell");
  }
  EXPECT_EQ(CountCalls("answer:wrong") + CountCalls("answer:sentinel"), 0);
  ExpectConfidential();
}

// sudo (through its authentication modules) asks something that carries no
// marker of ours: the shell cannot answer it, so it ends the attempt and
// says what was asked instead of waiting for ever.
TEST_F(ShellProtocolTest, UnmarkedPromptFromSudoEndsTheAttemptWithAMessage) {
  qputenv("FAKE_SUDO_EXTRA_PROMPT", "Verification code:");
  Owner owner;
  owner.shell.commandslist = {"sudo echo never;sudo -k"};
  owner.shell.Initialise();
  ASSERT_TRUE(WaitFor([&] { return !owner.errors.empty(); }));
  EXPECT_GT(owner.errors.front().findExact("\"Verification code:\""), 0) << owner.errors.front();
  EXPECT_TRUE(WaitFor([&] { return !owner.shell.IsRunning(); }));
  EXPECT_GE(owner.done, 1);
  EXPECT_FALSE(owner.Has("never"));
  EXPECT_EQ(CountCalls("answer:right"), 1);  // the password prompt was answered; the other one never
  EXPECT_GT(LogText().findExact("Verification code:"), 0);
  EXPECT_TRUE(TestHooks::ModalTitles().empty());  // the owner handled the message
  ExpectConfidential();
}

// A command line that cannot go out whole: longer than the terminal holds
// (which would cut it without a word), or written to a tool that has stopped
// reading its input. The writer hears of it, the shell stops, and the owner
// is told why.
TEST_F(ShellProtocolTest, WriteThatCannotGoOutWholeStopsTheShellAndTellsTheOwner) {
  String lines;  // many short lines: the terminal fills up and then takes no more
  for (int i = 0; i < 20000; ++i) lines += "echo filling the terminal\n";
  struct Case {
    const char* name;
    String command;  // run before the write
    String written;
    const char* reason;
  } cases[] = {{"line too long", "echo STARTED", "echo " + String(std::string(5000, 'a')) + " END",
                "longer than the terminal takes"},
               {"tool stopped reading", "echo STARTED; exec sleep 6011", lines, "stopped taking in its input"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    owner.shell.commandslist = {c.command};
    owner.shell.Initialise();
    ASSERT_TRUE(owner.WaitForLine("STARTED"));
    EXPECT_FALSE(owner.shell.WriteLine(c.written));
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_GT(owner.errors.front().findExact(c.reason), 0) << owner.errors.front();
    EXPECT_FALSE(owner.shell.IsRunning());
    EXPECT_TRUE(WaitFor([] { return !ProgramRunning({"sleep", "6011"}); }));
    EXPECT_GE(owner.done, 1);
    EXPECT_TRUE(owner.LinesContaining("END").empty());  // nothing of a cut line ran
  }
  EXPECT_GT(LogText().findExact("Write cut short (a line is longer than the terminal takes (4095 bytes)): echo aaa"),
            0);
  ExpectConfidential();
}

TEST_F(ShellProtocolTest, ToolAskingForAPasswordIsNotGivenTheAdministratorPassword) {
  Owner owner;
  owner.shell.commandslist = {"printf 'Password:'; read -t 2 reply; echo \"reply:[$reply]\""};
  owner.shell.Initialise();
  ASSERT_TRUE(owner.WaitForLine("ALLDONE"));
  // Not taken for sudo's prompt: nothing was written to the tool, and its
  // unfinished line reached the owner with what followed it.
  EXPECT_TRUE(owner.Has("Password:reply:[]"));
  owner.shell.KillYourself("Scan Shell");
  ExpectConfidential(owner.lines);
}

TEST_F(ShellProtocolTest, EmptyQueueRaisesReadyToStartAndTheOwnerWritesItsOwnCommand) {
  Owner owner;
  owner.shell.KillWhenDone = false;
  owner.shell.ReadyToStart = [&](gAuthenticatedShell& shell) {
    ++owner.ready;
    shell.WriteLine("echo mine;echo ' DONEXT';echo 'x $ DONEXT';echo DONEXT");
  };
  owner.shell.Initialise();
  ASSERT_TRUE(owner.WaitForLine("ALLDONE"));
  EXPECT_EQ(owner.ready, 1);
  EXPECT_TRUE(owner.Has("mine"));
  // A blank in front is no marker; a shell prompt in front is.
  EXPECT_TRUE(owner.Has("DONEXT"));
  EXPECT_FALSE(owner.Has("x $ DONEXT"));
  owner.shell.KillYourself("Formats Shell");
}

}  // namespace

namespace {

TEST_F(ShellProtocolTest, ABurstOfLinesArrivesWholeAndInOrderWhileTheEventLoopKeepsTurning) {
  UseBootDiscMode();
  gRootPass = kNoPasswordSupplied;
  Owner owner;
  // Two hundred thousand numbered lines as fast as a tool can print them.
  const QString lines = home_.filePath("lines.txt");
  ASSERT_EQ(std::system(("seq -f 'line %06g' 1 200000 >'" + lines.toStdString() + "'").c_str()), 0);
  owner.shell.commandslist = {"cat '" + String::FromQString(lines) + "'"};
  // Turns of the event loop taken while some lines had come and most had not.
  int turnsMidway = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (owner.lines.size() > 1000 && owner.lines.size() < 150000) ++turnsMidway;
  });
  owner.shell.Initialise();
  ticker.start(1);
  ASSERT_TRUE(owner.WaitForLine("ALLDONE", 120000));
  ticker.stop();
  std::vector<String> numbered;
  for (const String& line : owner.lines)
    if (line.startsWith("line ")) numbered.push_back(line);
  ASSERT_EQ(numbered.size(), 200000u);
  for (size_t i = 0; i < numbered.size(); i += 9973) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "line %06zu", i + 1);
    EXPECT_TRUE(numbered[i].equalsExactly(expected)) << numbered[i];
  }
  // The lines were handed on in batches with the event loop running between
  // them, not all in one go.
  EXPECT_GT(turnsMidway, 0);
  owner.shell.KillYourself("Scan Shell");
}

// A line far longer than one read (a free-space map) arrives whole, with the
// short lines around it in order and trimmed.
TEST_F(ShellProtocolTest, ALineOfManyReadsArrivesWholeBetweenShortLines) {
  UseBootDiscMode();
  gRootPass = kNoPasswordSupplied;
  Owner owner;
  std::string longLine = "MAP,";
  for (int i = 0; longLine.size() < 3'000'000; ++i) longLine += std::to_string(i % 10'000'000) + ";";
  const QString file = home_.filePath("long.txt");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(("before\n" + longLine + "\n  padded \nafter\n").c_str());
  }
  owner.shell.commandslist = {"cat '" + String::FromQString(file) + "'"};
  owner.shell.Initialise();
  ASSERT_TRUE(owner.WaitForLine("ALLDONE", 120000));
  const int before = IndexOf(owner.lines, "before");
  ASSERT_GE(before, 0);
  ASSERT_LT(before + 3, static_cast<int>(owner.lines.size()));
  EXPECT_EQ(owner.lines[before + 1].len(), static_cast<int64_t>(longLine.size()));
  EXPECT_TRUE(owner.lines[before + 1].bytes() == longLine);
  EXPECT_TRUE(owner.lines[before + 2].equalsExactly("padded"));
  EXPECT_TRUE(owner.lines[before + 3].equalsExactly("after"));
  owner.shell.KillYourself("Scan Shell");
}

}  // namespace
