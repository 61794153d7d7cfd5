// The renamer as the application meets it: a real Titlewright process that
// leaves the preview's hand-offs alone and takes a folder handed to it by a
// later start.
#include <gtest/gtest.h>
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

testsupport::RuntimeFolder runtimeFolder("lq titlewright runtime \xC3\xA9");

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
  for (int i = 0; i < 400 && !fs::exists(socket); ++i) usleep(25000);
  ASSERT_TRUE(fs::exists(socket));
  tooltest::Session waiter(tooltest::ToolPath("Titlewright"));
  auto status = waiter.wait();
  ASSERT_TRUE(status) << "a second start hands over to the first and ends";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(fs::exists(handOffFile));

  handOff(salvage.path());
  tooltest::Session later(tooltest::ToolPath("Titlewright"));
  status = later.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  const std::string folder = salvage.path().substr(0, salvage.path().size() - 1);
  EXPECT_EQ(nextNote(first), "Titlewright: renamed " + folder + "/pdf/f1.pdf to Harbour Report.pdf");
  EXPECT_EQ(nextNote(first), "Titlewright: done with " + folder + ": 1 of 1 renamed, 0 problems");
  EXPECT_FALSE(fs::exists(handOffFile));
  EXPECT_TRUE(fs::exists(salvage / "pdf/Harbour Report.pdf"));
}

}  // namespace
