#include "platform/ShellCommand.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QThreadPool>

#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/Thread.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/TempFolder.h"

namespace {

struct LineEndCase {
  const char* name;
  const char* command;
  const char* output;
};

class ShellCommandLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ShellCommandLineEnds, EveryLineEndArrivesAsOneCR) {
  const LineEndCase& c = GetParam();
  ShellCommand::Outcome outcome = ShellCommand::Run(c.command);
  EXPECT_EQ(outcome.output.bytes(), std::string(c.output));
  EXPECT_EQ(outcome.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellCommandLineEnds,
    ::testing::Values(LineEndCase{"lf", "printf 'a\\nb\\n'", "a\rb\r"},
                      LineEndCase{"crlf", "printf 'a\\r\\nb\\r\\n'", "a\rb\r"},
                      LineEndCase{"mixed", "printf 'a\\nb\\r\\nc\\rd'", "a\rb\rc\rd"},
                      LineEndCase{"blank_lines", "printf '\\n\\n'", "\r\r"}, LineEndCase{"none", "true", ""},
                      // bash's own quoting, which /bin/sh would not understand
                      LineEndCase{"bash_quoting", "echo $'/\\141\\40\\142'", "/a b\r"},
                      // standard error is merged in the order written
                      LineEndCase{"stderr_merged", "echo one; echo two >&2; echo three", "one\rtwo\rthree\r"}),
    [](const ::testing::TestParamInfo<LineEndCase>& info) { return std::string(info.param.name); });

TEST(ShellCommand, ExitCodeAsTheShellReportsIt) {
  EXPECT_EQ(ShellCommand::Run("exit 3").exitCode, 3);
  EXPECT_EQ(ShellCommand::Run("kill -9 $$").exitCode, 128 + SIGKILL);
  ShellCommand::Outcome missing = ShellCommand::Run("no-such-command-here-xyz");
  EXPECT_EQ(missing.exitCode, 127);
  EXPECT_TRUE(missing.output.contains("not found")) << missing.output;
}

TEST(ShellCommand, FrameworkShapeKeepsResultAndErrorCode) {
  ShellCommand shell;
  shell.Execute("echo hello; exit 2");
  EXPECT_EQ(shell.Result().bytes(), "hello\r");
  EXPECT_EQ(shell.ErrorCode(), 2);
}

TEST(ShellCommand, InputIsEmptySoAReadingToolDoesNotHang) {
  ShellCommand::Outcome outcome = ShellCommand::Run("cat; read line || echo eof");
  EXPECT_EQ(outcome.output.bytes(), "eof\r");
}

TEST(ShellCommand, LargeOutputArrivesWhole) {
  ShellCommand::Outcome outcome = ShellCommand::Run("head -c 1000000 /dev/zero | tr '\\0' x; echo");
  EXPECT_EQ(outcome.output.len(), 1000001);
  EXPECT_EQ(outcome.output.right(1).bytes(), "\r");
}

// A tool left running in the background with the output still open must not
// keep the caller waiting once bash has ended.
TEST(ShellCommand, ReturnsWhenBashEndsEvenIfABackgroundToolHoldsTheOutput) {
  ShellCommand::Outcome outcome = ShellCommand::Run("sleep 30 & echo $!");
  pid_t background = static_cast<pid_t>(outcome.output.toInt64());
  ASSERT_GT(background, 0) << outcome.output;
  EXPECT_EQ(kill(background, 0), 0) << "the background tool should still run";
  kill(background, SIGKILL);
}

// A command that never ends (a disk tool stuck on a dead mount) must not hold
// its caller: at the time-out its whole process group is killed, even the
// parts that ignore the polite signals or left the output, and the caller
// gets an empty answer; the log hears of it.
TEST(ShellCommand, CommandThatNeverEndsIsStoppedAtItsTimeOut) {
  std::vector<std::string> notes;
  SetChildProcessReporter([&](const std::string& note) { notes.push_back(note); });
  ShellCommand::Outcome outcome =
      ShellCommand::Run("echo partial; trap '' TERM HUP; sleep 4567 & exec sleep 4568 >&- 2>&-", 500);
  SetChildProcessReporter(nullptr);
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_TRUE(outcome.output.empty()) << outcome.output;
  EXPECT_EQ(outcome.exitCode, 128 + SIGKILL);
  EXPECT_TRUE(testsupport::ProcessesRunning({"sleep", "4567"}).empty());
  EXPECT_TRUE(testsupport::ProcessesRunning({"sleep", "4568"}).empty());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("sleep 4567"), std::string::npos) << notes[0];
  // A command that ends in time is untouched by its time-out.
  ShellCommand::Outcome quick = ShellCommand::Run("sleep 0.1; echo done", 5000);
  EXPECT_FALSE(quick.timedOut);
  EXPECT_EQ(quick.output.bytes(), "done\r");
}

// A command that ends once the test lets it (bounded, so a failing test
// never leaves it behind).
std::string commandWaitingFor(const std::string& flag) {
  return "for i in $(seq 6000); do [ -e '" + flag + "' ] && break; sleep 0.01; done; echo done";
}

// Run from a cooperative thread, a slow command holds only that thread: the
// event loop runs on meanwhile and the answer reaches the thread whole.
TEST(ShellCommand, GivingWayLetsTheEventLoopRunWhileTheCommandRuns) {
  testsupport::TempFolder temp{"lq-giving-way"};
  const std::string flag = temp / "go";
  ShellCommand::Outcome outcome;
  bool answered = false;
  Thread thread([&] {
    outcome = ShellCommand::RunGivingWay(commandWaitingFor(flag));
    answered = true;
  });
  thread.Run();
  ASSERT_TRUE(WaitFor([&] { return thread.State() == Thread::kSuspended; }))
      << "the thread waits suspended, with the event loop turning";
  EXPECT_FALSE(answered);
  std::ofstream(flag).put('x');
  ASSERT_TRUE(WaitFor([&] { return answered; }));
  EXPECT_EQ(outcome.output.bytes(), "done\r");
  EXPECT_EQ(outcome.exitCode, 0);
}

// A thread killed while its command runs ends at once; the answer that comes
// later finds nobody and is dropped.
TEST(ShellCommand, GivingWayThreadKilledWhileWaitingEndsAtOnce) {
  testsupport::TempFolder temp{"lq-giving-way"};
  const std::string flag = temp / "go";
  bool unwound = false, answered = false;
  struct Witness {
    bool* unwound;
    ~Witness() { *unwound = true; }
  };
  Thread thread([&] {
    Witness witness{&unwound};
    ShellCommand::RunGivingWay(commandWaitingFor(flag));
    answered = true;
  });
  thread.Run();
  ASSERT_TRUE(WaitFor([&] { return thread.State() == Thread::kSuspended; }));
  thread.Kill();
  EXPECT_EQ(thread.State(), Thread::kNotRunning);
  EXPECT_TRUE(unwound);
  std::ofstream(flag).put('x');
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kEventWaitMs));
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(answered);
}

class ChildEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* saved = getenv("LQ_HOSTTOOLS_DIR");
    savedHostTools_ = saved ? saved : "";
    hadHostTools_ = saved != nullptr;
    setenv("LQ_HOSTTOOLS_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (hadHostTools_) {
      setenv("LQ_HOSTTOOLS_DIR", savedHostTools_.c_str(), 1);
    } else {
      unsetenv("LQ_HOSTTOOLS_DIR");
    }
  }
  testsupport::TempFolder temp_{"lq-hosttools"};
  std::filesystem::path folder_ = temp_.folder();
  std::string savedHostTools_;
  bool hadHostTools_ = false;
};

TEST_F(ChildEnvironmentTest, HostToolsComeFirstOnPathAndWinOverTheSystemTools) {
  // A stand-in for a system tool in the host tools folder.
  std::filesystem::path standIn = folder_ / "mount";
  std::ofstream(standIn) << "#!/bin/bash\necho stand-in mount\n";
  chmod(standIn.c_str(), 0755);

  ShellCommand::Outcome path = ShellCommand::Run("echo \"$PATH\"");
  EXPECT_EQ(path.output.nthField(":", 1).bytes(), folder_.string());
  // The inherited entries follow.
  EXPECT_TRUE(path.output.contains(":/usr/bin")) << path.output;
  EXPECT_EQ(ShellCommand::Run("mount").output.bytes(), "stand-in mount\r");
  EXPECT_EQ(ShellCommand::Run("printf %s \"$LQ_DEVICE_DIR\"").output, DeviceDirectory());
}

TEST_F(ChildEnvironmentTest, ChildOfAChildDoesNotStackTheHostToolsFolder) {
  std::string inner = "echo \"$PATH\" | tr ':' '\\n' | grep -cx '" + folder_.string() + "'";
  // A child that is itself started from an environment that already holds the
  // folder (as a tool started by the application would be).
  std::string saved = getenv("PATH");
  setenv("PATH", (folder_.string() + ":" + saved).c_str(), 1);
  ShellCommand::Outcome outcome = ShellCommand::Run(String(inner));
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(outcome.output.bytes(), "1\r");
}

// A start-up file named in BASH_ENV would run before every command line.
TEST_F(ChildEnvironmentTest, NoStartUpFileRunsBeforeACommand) {
  std::filesystem::path startUp = folder_ / "startup.sh";
  std::ofstream(startUp) << "echo from-startup-file\n";
  setenv("BASH_ENV", startUp.c_str(), 1);
  ShellCommand::Outcome outcome = ShellCommand::Run("echo command");
  unsetenv("BASH_ENV");
  EXPECT_EQ(outcome.output.bytes(), "command\r");
}

TEST(LineEndConverter, CRLFSplitAcrossChunksIsOneLineEnd) {
  LineEndConverter converter;
  std::string out = converter.Convert("a\r");
  out += converter.Convert("\nb\n");
  out += converter.Convert("\r");
  out += converter.Convert("\r\n");
  EXPECT_EQ(out, "a\rb\r\r\r");
}

// Output cut into chunks anywhere reads as the same lines, runs of text
// between line ends kept whole.
TEST(LineEndConverter, ChunksAddedToWhatCameBeforeGiveTheSameLines) {
  struct Case {
    std::vector<std::string> chunks;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"\n\nx"}, "\r\rx"},
      {{"x\r\ry\n"}, "x\r\ry\r"},
      {{"long line", " goes on", " and ends\r", "\nnext"}, "long line goes on and ends\rnext"},
      {{"\r", "", "\n", "\n"}, "\r\r"},
      {{"a\r\n\r\nb", "\r"}, "a\r\rb\r"},
  };
  for (const Case& c : cases) {
    LineEndConverter converter;
    std::string out = "before|";
    for (const std::string& chunk : c.chunks) converter.Append(chunk, out);
    EXPECT_EQ(out, "before|" + c.expected) << c.expected;
  }
}

}  // namespace
