#include "platform/InteractiveProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QEventLoop>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RunProcesses.h"

namespace {

struct ProcInfo {
  int pid;
  std::string name;
  char state;
};

// Processes of the session that still live (a zombie has ended).
std::vector<ProcInfo> livingInSession(int session, const std::string& name = "") {
  std::vector<ProcInfo> result;
  for (int pid : testsupport::AllProcesses()) {
    const auto stat = testsupport::StatOf(pid);
    if (stat && stat->session == session && stat->state != 'Z' && (name.empty() || stat->name == name))
      result.push_back({pid, stat->name, stat->state});
  }
  return result;
}

// Collects output and counts the events.
struct Recorder {
  InteractiveProcess process;
  std::string output;
  int dataEvents = 0;
  int completedEvents = 0;
  std::function<void()> onData;

  Recorder() {
    process.OnDataAvailable([this] {
      ++dataEvents;
      output += process.ReadAll().bytes();
      if (onData) onData();
    });
    process.OnCompleted([this] {
      ++completedEvents;
      output += process.ReadAll().bytes();
    });
  }
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

TEST(InteractiveProcess, ChildSeesATerminalAndCompletesOnceWithItsExitCode) {
  Recorder r;
  // No look at the running child here: on a slow machine it can be done
  // before Execute returns.
  ASSERT_TRUE(r.process.Execute("test -t 0 && test -t 1 && echo TTY || echo NOTTY; echo second; exit 4"));
  ASSERT_TRUE(WaitFor([&] { return r.completedEvents > 0; }));
  Spin(20);
  EXPECT_EQ(r.output, "TTY\rsecond\r");
  EXPECT_EQ(r.completedEvents, 1);
  EXPECT_EQ(r.process.ExitCode(), 4);
  EXPECT_FALSE(r.process.IsRunning());
  EXPECT_EQ(r.process.PID(), 0);
}

TEST(InteractiveProcess, PromptWithoutLineEndReachesTheDataEvent) {
  Recorder r;
  r.onData = [&] {
    if (r.output.ends_with("Password:")) r.process.WriteLine("secret");
  };
  ASSERT_TRUE(r.process.Execute("printf 'Password:'; read -r answer; echo \"got $answer\""));
  ASSERT_TRUE(WaitFor([&] { return r.completedEvents > 0; }));
  EXPECT_TRUE(r.Has("got secret\r")) << r.output;
  // The terminal echoed the answer as a terminal does.
  EXPECT_TRUE(r.Has("Password:secret\r")) << r.output;
}

// sudo asks on the controlling terminal itself (/dev/tty) and turns the echo
// off while the password is typed, so the answer never comes back as output.
TEST(InteractiveProcess, ToolAskingOnItsControllingTerminalWithoutEcho) {
  Recorder r;
  r.onData = [&] {
    if (r.output.ends_with("Password:")) r.process.WriteLine("s3cret");
  };
  // Echo off before the prompt, as sudo does it.
  ASSERT_TRUE(r.process.Execute(
      "stty -echo </dev/tty; printf 'Password:' >/dev/tty; read -r answer </dev/tty; stty echo </dev/tty; "
      "echo; echo \"length=${#answer}\""));
  ASSERT_TRUE(WaitFor([&] { return r.completedEvents > 0; }));
  EXPECT_EQ(r.output, "Password:\rlength=6\r");
}

TEST(InteractiveProcess, EchoOffOnRequest) {
  Recorder r;
  r.process.SetTerminalEcho(false);
  r.onData = [&] {
    if (r.output.ends_with("Name:")) r.process.WriteLine("hidden");
  };
  ASSERT_TRUE(r.process.Execute("printf 'Name:'; read -r x; echo \"[$x]\""));
  ASSERT_TRUE(WaitFor([&] { return r.completedEvents > 0; }));
  EXPECT_EQ(r.output, "Name:[hidden]\r");
}

TEST(InteractiveProcess, EchoSwitchedOffWhileRunning) {
  Recorder r;
  r.onData = [&] {
    if (r.output.ends_with("A:")) {
      r.process.WriteLine("one");
    } else if (r.output.ends_with("B:")) {
      r.process.SetTerminalEcho(false);
      r.process.WriteLine("two");
    }
  };
  ASSERT_TRUE(r.process.Execute("printf 'A:'; read -r a; printf 'B:'; read -r b; echo \"[$a][$b]\""));
  ASSERT_TRUE(WaitFor([&] { return r.completedEvents > 0; }));
  EXPECT_EQ(r.output, "A:one\rB:[one][two]\r");
}

TEST(InteractiveProcess, InterruptCharacterStopsTheForegroundToolAndBashGoesOn) {
  Recorder r;
  ASSERT_TRUE(r.process.Execute("bash"));
  int session = r.process.PID();
  r.process.WriteLine("export PS1=''");
  // On its own line: bash drops the rest of a command list whose tool was
  // interrupted.
  r.process.WriteLine("sleep 30");
  ASSERT_TRUE(WaitFor([&] { return !livingInSession(session, "sleep").empty(); }));
  r.process.WriteInterrupt();
  // Written after the interrupt: the terminal drops input typed ahead of it.
  r.process.WriteLine("echo \"sleep-ended-$?\"");
  ASSERT_TRUE(WaitFor([&] { return r.Has("sleep-ended-130"); })) << r.output;
  EXPECT_TRUE(livingInSession(session, "sleep").empty());
  EXPECT_TRUE(r.process.IsRunning()) << "the interactive shell must survive the interrupt";
  r.process.WriteLine("echo still-here");
  ASSERT_TRUE(WaitFor([&] { return r.Has("still-here\r"); })) << r.output;
  r.process.Close();
}

TEST(InteractiveProcess, InterruptCharacterEndsACommandLineTool) {
  Recorder r;
  ASSERT_TRUE(r.process.Execute("sleep 30"));
  ASSERT_TRUE(WaitFor([&] { return !livingInSession(r.process.PID(), "sleep").empty(); }));
  r.process.WriteInterrupt();
  ASSERT_TRUE(WaitFor([&] { return r.completedEvents > 0; }));
  EXPECT_EQ(r.process.ExitCode(), 128 + SIGINT);
}

// Close must not leave a tool running: background jobs, a stopped job and a
// tool that ignores hang-up and termination all go.
TEST(InteractiveProcess, CloseLeavesNoProcessOfTheSessionAlive) {
  Recorder r;
  ASSERT_TRUE(r.process.Execute("bash"));
  int session = r.process.PID();
  r.process.WriteLine("export PS1=''");
  r.process.WriteLine("sleep 101 & sleep 102 & (trap '' HUP TERM; sleep 103; sleep 104) & sleep 105 & kill -STOP $!");
  r.process.WriteLine("sleep 106");
  // Four sleeps run (one ignoring the signals) and one job is stopped.
  auto started = [&] {
    auto living = livingInSession(session);
    return livingInSession(session, "sleep").size() >= 4 &&
           std::any_of(living.begin(), living.end(), [](const ProcInfo& p) { return p.state == 'T'; });
  };
  ASSERT_TRUE(WaitFor(started)) << [&] {
    std::string all;
    for (const auto& p : livingInSession(session)) all += std::to_string(p.pid) + " " + p.name + " " + p.state + "\n";
    return all;
  }();
  r.process.Close();
  EXPECT_TRUE(livingInSession(session).empty());
  EXPECT_FALSE(r.process.IsRunning());
  EXPECT_EQ(r.process.PID(), 0);
  Spin(20);
  EXPECT_EQ(r.completedEvents, 0) << "Close raises no event";
}

TEST(InteractiveProcess, DestroyingTheObjectClosesTheSession) {
  int session = 0;
  {
    InteractiveProcess process;
    ASSERT_TRUE(process.Execute("sleep 100"));
    session = process.PID();
    ASSERT_TRUE(WaitFor([&] { return !livingInSession(session, "sleep").empty(); }));
  }
  EXPECT_TRUE(livingInSession(session).empty());
}

// A data handler that opens a modal loop (the password dialog does) keeps
// receiving the same process's output inside it.
TEST(InteractiveProcess, DataKeepsComingWhileAHandlerSitsInAModalLoop) {
  Recorder r;
  QEventLoop* modal = nullptr;
  bool modalDone = false;
  r.onData = [&] {
    if (r.Has("second") && modal) {
      modal->quit();
    } else if (r.Has("first") && !modal && !modalDone) {
      r.process.WriteLine("go");
      QEventLoop loop;
      modal = &loop;
      loop.exec();
      modal = nullptr;
      modalDone = true;
    }
  };
  r.process.SetTerminalEcho(false);
  ASSERT_TRUE(r.process.Execute("printf first; read -r x; printf second"));
  ASSERT_TRUE(WaitFor([&] { return modalDone && r.completedEvents > 0; }));
  EXPECT_EQ(r.output, "firstsecond");
}

// Writing much to a tool that answers every line (cat) fills both directions
// of the terminal; the write must keep taking output in instead of waiting
// forever for a tool that itself waits for us.
TEST(InteractiveProcess, LargeWriteToAToolThatAnswersDoesNotDeadlock) {
  Recorder r;
  r.process.SetTerminalEcho(false);
  ASSERT_TRUE(r.process.Execute("cat"));
  std::string line(99, 'x');
  std::string text;
  const int lines = 3000;  // 300 KB, far beyond what the terminal buffers
  for (int i = 0; i < lines; ++i) text += line + "\n";
  r.process.Write(String::FromBytes(text));
  ASSERT_TRUE(WaitFor([&] { return r.output.size() >= static_cast<size_t>(lines) * 100; })) << r.output.size();
  EXPECT_EQ(r.output.size(), static_cast<size_t>(lines) * 100) << [&] {
    std::string expected;
    for (int i = 0; i < lines; ++i) expected += line + "\r";
    size_t at = 0;
    while (at < expected.size() && at < r.output.size() && expected[at] == r.output[at]) ++at;
    std::string around = r.output.substr(at > 20 ? at - 20 : 0, 80);
    for (char& c : around)
      if (c == '\r') c = '|';
    return "first difference at " + std::to_string(at) + ": " + around;
  }();
  EXPECT_EQ(r.output.substr(0, 100), line + "\r");
  r.process.Close();
}

// Text that cannot reach the child whole is an error the writer sees, with
// its reason, and a note for the log; never a silent loss. A line longer than
// the terminal holds in line mode would be cut by the terminal itself, so it
// is not written at all; a child that stops reading gets the rest dropped.
TEST(InteractiveProcess, WriteThatCannotGoOutWholeFailsAndIsReported) {
  std::vector<std::string> notes;
  SetChildProcessReporter([&](const std::string& note) { notes.push_back(note); });
  struct Case {
    const char* name;
    const char* command;
    std::string text;
    const char* trouble;
  } cases[] = {{"line longer than the terminal holds", "bash", "echo " + std::string(4095, 'a') + "\n",
                "longer than the terminal takes"},
               {"child stopped reading", "sleep 6022", "", "stopped taking in its input"}};
  for (int i = 0; i < 20000; ++i) cases[1].text += "a line the child never reads\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notes.clear();
    Recorder r;
    r.process.SetTerminalEcho(false);
    ASSERT_TRUE(r.process.Execute(c.command));
    EXPECT_FALSE(r.process.Write(String::FromBytes(c.text)));
    EXPECT_NE(r.process.WriteTrouble().find(c.trouble), std::string::npos) << r.process.WriteTrouble();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(c.trouble), std::string::npos) << notes[0];
    EXPECT_EQ(notes[0].find("aaaa"), std::string::npos) << "the note holds what was written";
    r.process.Close();
  }
  // Up to the terminal's limit a line goes out whole.
  Recorder r;
  r.process.SetTerminalEcho(false);
  ASSERT_TRUE(r.process.Execute("bash"));
  EXPECT_TRUE(r.process.WriteLine("echo " + String(std::string(4086, 'b')) + " END"));
  EXPECT_TRUE(WaitFor([&] { return r.Has(" END\r"); }));
  r.process.Close();
  SetChildProcessReporter(nullptr);
}

// A control character inside a line is acted on before the program reads
// it: bash runs what follows a line end, Ctrl-U erases what came before, and
// Ctrl-C drops the line. Such a line is refused whole, and says why.
TEST(InteractiveProcess, ALineHoldingAControlCharacterIsNeverWritten) {
  std::vector<std::string> notes;
  SetChildProcessReporter([&](const std::string& note) { notes.push_back(note); });
  Recorder r;
  r.process.SetTerminalEcho(false);
  ASSERT_TRUE(r.process.Execute("bash"));
  ASSERT_TRUE(r.process.WriteLine("export PS1=''"));
  struct Case {
    const char* name;
    std::string text;
    bool asLine;
    const char* named;
  } cases[] = {
      {"a line break", "echo kept\necho INJECTED", true, "a line break (character 10)"},
      {"a carriage return", "echo kept\recho INJECTED", true, "a carriage return (character 13)"},
      {"Ctrl-U", "echo 'kept/\x15INJECTED'", true, "Ctrl-U (character 21)"},
      {"Ctrl-C", "echo kept\x03", true, "Ctrl-C (character 3)"},
      {"Ctrl-D", "\x04", true, "Ctrl-D (character 4)"},
      {"a tab", "echo\tINJECTED", true, "a tab (character 9)"},
      {"Delete", "echo INJECTED\x7f", true, "Delete (character 127)"},
      {"Escape in a text with its own line end", "echo \x1b[2JINJECTED\n", false, "Escape (character 27)"},
      {"Ctrl-U in the second line of a text", "echo one\necho \x15INJECTED\n", false, "Ctrl-U (character 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notes.clear();
    const String text = String::FromBytes(c.text);
    EXPECT_FALSE(c.asLine ? r.process.WriteLine(text) : r.process.Write(text));
    EXPECT_NE(r.process.WriteTrouble().find(c.named), std::string::npos) << r.process.WriteTrouble();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(c.named), std::string::npos) << notes[0];
    EXPECT_EQ(notes[0].find("INJECTED"), std::string::npos) << "the note holds what was written";
  }
  // Nothing of them reached bash: the next line is the first it runs.
  ASSERT_TRUE(r.process.Write("echo one\necho END-$((1 + 1))\n"));
  ASSERT_TRUE(WaitFor([&] { return r.Has("END-2\r"); })) << r.output;
  EXPECT_EQ(r.output, "one\rEND-2\r");
  r.process.Close();
  SetChildProcessReporter(nullptr);
}

TEST(InteractiveProcess, HandlerMayDestroyTheProcess) {
  auto process = std::make_unique<InteractiveProcess>();
  bool called = false;
  process->OnDataAvailable([&] {
    called = true;
    process.reset();
  });
  ASSERT_TRUE(process->Execute("echo bye; sleep 5"));
  ASSERT_TRUE(WaitFor([&] { return called; }));
  EXPECT_EQ(process, nullptr);
  Spin(20);
}

TEST(InteractiveProcess, PollDeliversWithoutTheEventLoop) {
  Recorder r;
  ASSERT_TRUE(r.process.Execute("echo polled"));
  for (int i = 0; i < 500 && r.completedEvents == 0; ++i) {
    r.process.Poll();
    usleep(10000);
  }
  EXPECT_EQ(r.output, "polled\r");
  EXPECT_EQ(r.completedEvents, 1);
}

// A long output taken in over many reads, now straight onto what was taken
// before, now through a buffer emptied for each read (which the process
// then gets back as its room): every byte once, in order, line ends as CR.
TEST(InteractiveProcess, ReadAllIntoAddsEveryByteOnceWhicheverBufferItFills) {
  InteractiveProcess process;
  std::string output;
  std::string scratch;
  int reads = 0;
  bool completed = false;
  auto take = [&] {
    if (++reads % 2 == 0) {
      process.ReadAllInto(output);
    } else {
      scratch.clear();
      process.ReadAllInto(scratch);
      output += scratch;
    }
  };
  process.OnDataAvailable(take);
  process.OnCompleted([&] {
    take();
    completed = true;
  });
  ASSERT_TRUE(process.Execute("head -c 3000000 /dev/zero | tr '\\0' x; echo; printf 'a\\nb\\n'"));
  ASSERT_TRUE(WaitFor([&] { return completed; }, 60000));
  EXPECT_GT(reads, 2);
  EXPECT_EQ(output.size(), 3000000u + 5u);
  EXPECT_EQ(output.find_first_not_of('x'), 3000000u);
  EXPECT_EQ(output.substr(3000000), "\ra\rb\r");
}

TEST(InteractiveProcess, ProgramRunsWithoutAShellAndFindsTheHostToolsFirst) {
  Recorder r;
  ASSERT_TRUE(r.process.ExecuteProgram("printenv", {"PATH"}));
  ASSERT_TRUE(WaitFor([&] { return r.completedEvents > 0; }));
  std::string hostTools = HostToolsFolderPath().bytes();
  if (hostTools.size() > 1 && hostTools.back() == '/') hostTools.pop_back();
  EXPECT_TRUE(r.output.starts_with(hostTools + ":")) << r.output;

  Recorder quoted;
  ASSERT_TRUE(quoted.process.ExecuteProgram("printf", {"[%s]", "a b; $(echo no)"}));
  ASSERT_TRUE(WaitFor([&] { return quoted.completedEvents > 0; }));
  EXPECT_EQ(quoted.output, "[a b; $(echo no)]");

  Recorder missing;
  ASSERT_TRUE(missing.process.ExecuteProgram("no-such-program-xyz", {}));
  ASSERT_TRUE(WaitFor([&] { return missing.completedEvents > 0; }));
  EXPECT_EQ(missing.process.ExitCode(), 127);
}

// The interactive bash the privileged shell drives: an empty prompt, then
// each command's output arrives as CR-ended lines.
TEST(InteractiveProcess, InteractiveBashWithEmptyPrompt) {
  Recorder r;
  ASSERT_TRUE(r.process.Execute("bash"));
  r.process.WriteLine("export PS1=\"\"");
  r.process.WriteLine("export PS1=\"\"");
  // The terminal echoes the command line too; the arithmetic tells the
  // command's own output from that echo.
  r.process.WriteLine("echo AUTHENTICATED ; echo DONE$((40 + 2))");
  ASSERT_TRUE(WaitFor([&] { return r.Has("DONE42\r"); })) << r.output;
  EXPECT_TRUE(r.Has("\rAUTHENTICATED\r") || r.output.starts_with("AUTHENTICATED\r")) << r.output;
  // The host tools stay first on PATH, whatever the user's start-up files say.
  r.process.WriteLine("echo \"first=${PATH%%:*}=\"");
  std::string hostTools = HostToolsFolderPath().bytes();
  if (hostTools.size() > 1 && hostTools.back() == '/') hostTools.pop_back();
  ASSERT_TRUE(WaitFor([&] { return r.Has("\rfirst="); })) << r.output;
  EXPECT_TRUE(r.Has("\rfirst=" + hostTools + "=\r")) << r.output;
  r.process.WriteLine("exit");
  ASSERT_TRUE(WaitFor([&] { return r.completedEvents > 0; }));
  EXPECT_EQ(r.process.ExitCode(), 0);
}

}  // namespace
