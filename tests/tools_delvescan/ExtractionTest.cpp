// The scanner's extraction mode (-h ... -p ...), which the preview uses: where
// it may write, and what it reports for a range the source does not hold.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/tools_delvescan/ProtocolSupport.h"
#include "tests/support/ToolProcess.h"

namespace delvescan {
namespace {

namespace fs = std::filesystem;
using testing::ParseFound;
using testing::PreviewLine;
using testing::ReadAll;
using testing::ScannerPath;
using testing::TempDir;
using tooltest::Session;

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// One extraction; the lines up to the next argument prompt.
std::vector<std::string> Extract(Session& tool, const std::string& source, uint64_t start, uint64_t length,
                                 uint64_t deviceSize, const std::string& output) {
  tool.sendLine(PreviewLine(start, length, "JPEG Image", deviceSize, output));
  EXPECT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + source + "//");
  auto lines = tool.until("Delvemark,prompt:", 10000);
  lines.pop_back();
  return lines;
}

}  // namespace

// The extraction runs as root: it writes only what the extraction tool
// would, and creates the preview file when it is missing, for the user who
// started it. Nothing it refuses is changed.
TEST(Extraction, WritesOnlyAFileItMayWrite) {
  TempDir dir;
  const std::string disk = RandomBytes(8192, 1);
  std::ofstream(dir / "disk", std::ios::binary) << disk;
  fs::create_directory(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "linked");
  std::ofstream(dir / "full") << "keep me";
  std::ofstream(dir / "empty").close();
  fs::create_hard_link(dir / "empty", dir / "empty2");
  std::ofstream(dir / "mine").close();
  const bool root = geteuid() == 0;
  const uid_t user = root ? 54321 : getuid();
  if (root) {
    ASSERT_EQ(chown((dir / "mine").c_str(), user, user), 0);
  }
  std::ofstream(dir / "others").close();
  if (root) {
    ASSERT_EQ(chown((dir / "others").c_str(), 12345, 12345), 0);
  }

  struct Case {
    std::string output, refusal;  // empty: written
  };
  std::vector<Case> cases = {
      {dir / "new", ""},
      {dir / "mine", ""},
      {dir / "full", "is not empty"},
      {dir / "empty2", "has more than one link"},
      {dir / "linked/new", "has a symbolic link in its path"},
      {dir / "real", "is not a regular file"},
  };
  if (root) cases.push_back({dir / "others", "is not owned by user " + std::to_string(user)});

  Session tool(ScannerPath(), {}, Session::Mode::Pipes,
               {"SUDO_UID=" + std::to_string(user), "SUDO_GID=" + std::to_string(user)});
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string before = fs::is_regular_file(c.output) ? ReadAll(c.output) : "";
    auto lines = Extract(tool, dir / "disk", 1000, 3000, disk.size(), c.output);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    if (c.refusal.empty()) {
      auto found = ParseFound(lines[0]);
      ASSERT_TRUE(found) << lines[0];
      EXPECT_EQ(found->length, 3000u);
      EXPECT_TRUE(ReadAll(c.output) == disk.substr(1000, 3000));
      struct stat st {};
      ASSERT_EQ(stat(c.output.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, user) << "the preview is the user's to rename and remove";
      EXPECT_EQ(st.st_nlink, 1u);
    } else {
      EXPECT_EQ(lines[0], "Delvemark,0,Error,OutputRefused," + c.output + ": " + c.refusal);
      EXPECT_TRUE(!fs::is_regular_file(c.output) || ReadAll(c.output) == before);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "real/new")) << "nothing created through a linked folder";
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

// A range the source does not hold whole is an error, as the extraction tool
// reports it: no found file for an empty or short copy. What exists is copied.
TEST(Extraction, ARangePastTheEndOfTheSourceIsAnError) {
  TempDir dir;
  const std::string disk = RandomBytes(10000, 2);
  std::ofstream(dir / "disk", std::ios::binary) << disk;
  struct Case {
    uint64_t start, length, deviceSize;
    std::string error;  // empty: found
    size_t copied;
  };
  const Case cases[] = {
      {20000, 100, 10000, "ends at byte 10000, before the end of the file at byte 20100", 0},
      {9000, 5000, 10000, "ends at byte 10000, before the end of the file at byte 14000", 1000},
      {9000, 1000, 9500, "ends at byte 9500, before the end of the file at byte 10000", 500},
      {9000, 1000, 10000, "", 1000},
  };
  Session tool(ScannerPath());
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.length));
    fs::remove(dir / "out");
    auto lines = Extract(tool, dir / "disk", c.start, c.length, c.deviceSize, dir / "out");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    if (c.error.empty()) {
      EXPECT_TRUE(ParseFound(lines[0])) << lines[0];
    } else {
      EXPECT_EQ(lines[0], "FATALDISKERROR:" + (dir / "disk") + " " + c.error);
    }
    EXPECT_TRUE(ReadAll(dir / "out") == disk.substr(std::min<uint64_t>(c.start, disk.size()), c.copied));
  }
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

}  // namespace delvescan
