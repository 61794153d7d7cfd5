// The renamer as the application meets it: a real Titlewright process that
// leaves the preview's hand-offs alone and takes a folder handed to it by a
// later start.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "RealFiles.h"
#include "platform/FolderItem.h"
#include "platform/StandardFolders.h"
#include "tests/support/QtApplication.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
namespace rf = realfiles;

// Both tests look for the renamer's socket under this one folder. The space and the two UTF-8
// bytes of the accented letter make every path built from it an awkward one.
testsupport::RuntimeFolder runtimeFolder("lq titlewright runtime \xC3\xA9");

// Reads on until a line starts with the prefix and drops the others, so each call uses up output
// and the calls must follow the order of the notes. The limit of 20000 applies to each line, not
// to the whole search. When no line comes, the placeholder makes the comparison fail with a
// readable text.
std::string nextNote(tooltest::Session& renamer) {
  while (auto line = renamer.line(20000))
    if (line->rfind("Titlewright: ", 0) == 0) return *line;
  return "(nothing)";
}

TEST(TitlewrightProcess, TakesOnlyFolderHandOffsAndRenamesThem) {
  testsupport::EnsureTestApplication();
  if (const std::string missing = rf::MissingProgram(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  const FolderItem temporary = SpecialFolder::Temporary();
  ASSERT_FALSE(temporary.IsNull());
  const std::string handOffFile = temporary.POSIXPath().bytes() + "/path.txt";
  const auto handOff = [&](const std::string& path) {
    // The unnamed stream closes at the end of the statement, so the path is on disk before the
    // next process starts. A second call replaces the first path.
    std::ofstream(handOffFile) << FolderItem(String(path)).ShellPath().bytes() << "\n";
  };
  testsupport::TempFolder salvage("lq salvaged \xC3\xA9 files");
  fs::create_directories(salvage / "pdf");
  ASSERT_TRUE(rf::Pdf(salvage / "pdf/f1.pdf", "Harbour Report"));

  // Started with the preview's hand-off: not its business.
  handOff(salvage / "pdf/f1.pdf");
  tooltest::Session first(tooltest::ToolPath("Titlewright"));
  // It listens before it looks for a hand-off.
  const std::string socket = runtimeFolder.folder / "lanternquay/Titlewright.socket";
  // Polls for at most 400 x 25 ms = 10 s.
  for (int i = 0; i < 400 && !fs::exists(socket); ++i) usleep(25000);
  ASSERT_TRUE(fs::exists(socket));
  tooltest::Session waiter(tooltest::ToolPath("Titlewright"));
  auto status = waiter.wait();
  ASSERT_TRUE(status) << "a second start hands over to the first and ends";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  // The file still names the PDF, so neither the first process nor the second start has taken it.
  EXPECT_TRUE(fs::exists(handOffFile));

  handOff(salvage.path());
  tooltest::Session later(tooltest::ToolPath("Titlewright"));
  status = later.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  // The notes name the folder without its closing slash, so the last character goes before
  // "/pdf/f1.pdf" is added.
  const std::string folder = salvage.path().substr(0, salvage.path().size() - 1);
  EXPECT_EQ(nextNote(first), "Titlewright: renamed " + folder + "/pdf/f1.pdf to Harbour Report.pdf");
  EXPECT_EQ(nextNote(first), "Titlewright: done with " + folder + ": 1 of 1 renamed, 0 problems");
  EXPECT_FALSE(fs::exists(handOffFile));
  EXPECT_TRUE(fs::exists(salvage / "pdf/Harbour Report.pdf"));
}

// A stand-in for the application: a process that lives until it is killed.
struct Owner {
  // The fork happens while the member is initialised, so parent and child both run the
  // constructor's body; the child sees 0 and stays there. Its _exit skips the static destructors
  // it shares with the test process.
  pid_t pid = fork();
  Owner() {
    if (pid == 0) {
      pause();
      _exit(0);
    }
  }
  ~Owner() { End(); }
  // Reaping matters as much as killing: an unreaped child keeps its pid, and would still look
  // alive to a check by pid. Setting -1 makes a second call, such as the destructor's, do nothing,
  // and the guard keeps a failed fork's -1 away from kill, where it would mean every process.
  void End() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  std::string Variable() const { return "LQ_APPLICATION_PID=" + std::to_string(pid); }
};

TEST(TitlewrightProcess, EndsWithTheLastApplicationThatLaunchedIt) {
  testsupport::EnsureTestApplication();
  Owner one, two;
  ASSERT_GT(one.pid, 0);
  ASSERT_GT(two.pid, 0);
  const std::string socket = runtimeFolder.folder / "lanternquay/Titlewright.socket";
  tooltest::Session first(tooltest::ToolPath("Titlewright"), {}, tooltest::Session::Mode::Pipes, {one.Variable()});
  for (int i = 0; i < 400 && !fs::exists(socket); ++i) usleep(25000);
  ASSERT_TRUE(fs::exists(socket));
  // A second application's start hands over and names it as an owner too.
  tooltest::Session second(tooltest::ToolPath("Titlewright"), {}, tooltest::Session::Mode::Pipes, {two.Variable()});
  auto status = second.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

  // Only after the second start has ended may the first owner go, or the renamer could be left
  // without an owner too early. The wait that follows is meant to run out.
  one.End();
  EXPECT_FALSE(first.wait(2500)) << "the other application still runs";
  two.End();
  status = first.wait(20000);
  ASSERT_TRUE(status) << "the renamer outlived every application that launched it";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
