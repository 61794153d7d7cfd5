// The preview as the application meets it: a real Peekwell process started
// with a hand-off, later starts handing theirs to it, and hostile pictures
// shown under a 200 MB data limit without bringing it down.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "PreviewFixtures.h"
#include "platform/FolderItem.h"
#include "platform/StandardFolders.h"
#include "tests/support/QtApplication.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
namespace fx = previewfixtures;

// Sockets and the temporary folder in a runtime folder of our own; the
// children inherit it.
testsupport::RuntimeFolder runtimeFolder("lq peekwell runtime \xC3\xA9");

class PeekwellProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureTestApplication();  // the fixtures are drawn with Qt
    if (std::system("command -v prlimit >/dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit (util-linux) not installed";
    const FolderItem temporary = SpecialFolder::Temporary();
    ASSERT_FALSE(temporary.IsNull());
    handOffFile_ = temporary.POSIXPath().bytes() + "/path.txt";
  }
  void handOff(const std::string& path) {
    std::ofstream(handOffFile_) << FolderItem(String(path)).ShellPath().bytes() << "\n";
  }
  std::string file(const std::string& name, const QByteArray& bytes) {
    fx::Write(files_ / name, bytes);
    return files_ / name;
  }
  // A start of the preview, its data segment held to 200 MB. AddressSanitizer
  // reserves its shadow memory as data and could not start under the limit;
  // its build shows the same files without it.
  std::unique_ptr<tooltest::Session> start() {
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> command{tooltest::ToolPath("Peekwell")};
#else
    std::vector<std::string> command{"prlimit", "--data=209715200", "--", tooltest::ToolPath("Peekwell")};
#endif
    return std::make_unique<tooltest::Session>("/usr/bin/env", command);
  }
  // The preview's next "showing" line, skipping Qt's own messages.
  static std::string shown(tooltest::Session& preview) {
    while (auto line = preview.line(20000))
      if (line->rfind("Peekwell: ", 0) == 0) return *line;
    return "(nothing shown)";
  }

  std::string handOffFile_;
  testsupport::TempFolder files_{"lq peekwell files"};
};

TEST_F(PeekwellProcess, OneInstanceTakesEveryPreviewHandOff) {
  const std::string photo = file("photo one.jpg", fx::Jpeg());
  handOff(photo);
  auto first = start();
  EXPECT_EQ(shown(*first), "Peekwell: showing " + photo + " as picture");
  EXPECT_FALSE(fs::exists(handOffFile_)) << "a taken hand-off is removed";

  // A folder is the renamer's: a later start hands over, the running preview
  // leaves it where it is.
  handOff(files_.path());
  auto second = start();
  auto status = second->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(fs::exists(handOffFile_));
  fs::remove(handOffFile_);

  struct Case {
    const char* name;
    QByteArray bytes;
    const char* view;
  } const cases[] = {
      {"cut.png", fx::TruncatedPng(), nullptr},
      {"huge.png", fx::PngClaiming(60000, 60000), "hex"},
      {"huge.jpg", fx::JpegClaiming(60000, 60000), "hex"},
      {"log.txt", fx::Utf8Text(), "text"},
      {"report.pdf", fx::Pdf(), "pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file(c.name, c.bytes);
    handOff(path);
    auto later = start();
    status = later->wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "a later start hands over and ends";
    const std::string line = shown(*first);
    EXPECT_EQ(line.rfind("Peekwell: showing " + path + " as ", 0), 0u) << line;
    if (c.view) {
      EXPECT_EQ(line, "Peekwell: showing " + path + " as " + c.view);
    }
    EXPECT_FALSE(fs::exists(handOffFile_));
  }
  EXPECT_FALSE(first->wait(100)) << "the preview is still running";
}

}  // namespace
