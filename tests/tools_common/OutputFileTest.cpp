#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/TempFolder.h"
#include "tools/common/OutputFile.h"

namespace fs = std::filesystem;
using toolio::FolderWalk;

// Both ways of reaching a folder refuse a symbolic link anywhere on the way,
// also one that ".." would step back out of, and agree on everything else.
TEST(OutputFile, FoldersAreReachedWithoutFollowingLinks) {
  testsupport::TempFolder dir;
  fs::create_directories(dir / "a/b");
  fs::create_directory_symlink(dir / "a", dir / "link");
  fs::create_directory_symlink("b", dir / "a/inner");
  std::ofstream(dir / "a/file").close();

  struct Case {
    std::string folder;
    int error;  // 0: opened, and it is this folder
    std::string same;
  };
  const Case cases[] = {
      {dir / "a/b", 0, dir / "a/b"},  {dir / "a//./b/", 0, dir / "a/b"},
      {dir / "a/b/..", 0, dir / "a"}, {"/", 0, "/"},
      {dir / "link", ELOOP, ""},      {dir / "link/b", ELOOP, ""},
      {dir / "link/../a", ELOOP, ""}, {dir / "a/inner", ELOOP, ""},
      {dir / "a/file", ENOTDIR, ""},  {dir / "a/missing", ENOENT, ""},
  };
  for (FolderWalk walk : {FolderWalk::Kernel, FolderWalk::ByComponent}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.folder + (walk == FolderWalk::Kernel ? " (kernel)" : " (by component)"));
      errno = 0;
      int fd = toolio::OpenFolderWithoutLinks(c.folder, walk);
      if (c.error) {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
        continue;
      }
      ASSERT_GE(fd, 0) << std::strerror(errno);
      struct stat got {
      }, want{};
      ASSERT_EQ(fstat(fd, &got), 0);
      ASSERT_EQ(stat(c.same.c_str(), &want), 0);
      EXPECT_TRUE(got.st_dev == want.st_dev && got.st_ino == want.st_ino);
      close(fd);
    }
  }

  // A relative folder starts where the process is.
  const fs::path was = fs::current_path();
  fs::current_path(dir.path());
  for (FolderWalk walk : {FolderWalk::Kernel, FolderWalk::ByComponent}) {
    int fd = toolio::OpenFolderWithoutLinks("a/b", walk);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    EXPECT_EQ(toolio::OpenFolderWithoutLinks("link/b", walk), -1);
  }
  fs::current_path(was);
}
