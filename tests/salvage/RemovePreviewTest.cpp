// The preview clean-up in a real temporary folder whose path holds blanks and
// a non-ASCII letter, run through the real bash and rm.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/FileSystem.h"
#include "platform/Paths.h"
#include "platform/StandardFolders.h"
#include "salvage/TallowmereFunctions.h"

namespace {

namespace fs = std::filesystem;

// The application's runtime folder is fixed at its first use, so the test
// program points it at a folder of its own before anything runs.
struct RuntimeFolder {
  std::string path;
  RuntimeFolder() {
    std::string pattern = (fs::temp_directory_path() / "lq salvage \xC3\xA9-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};
RuntimeFolder runtimeFolder;

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

class RemovePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(runtimeFolder.path.empty());
    FolderItem temporary = SpecialFolder::Temporary();
    ASSERT_FALSE(temporary.IsNull());
    tmp_ = temporary.POSIXPath().toStdString() + "/";
    ASSERT_EQ(tmp_.rfind(runtimeFolder.path, 0), 0u) << tmp_;
    for (const auto& entry : fs::directory_iterator(tmp_)) fs::remove_all(entry.path());
  }
  std::string tmp_;
};

TEST_F(RemovePreview, DeletesExactlyThePreviewFilesAndTheHandOffFile) {
  const std::string parent = fs::path(tmp_).parent_path().parent_path().string() + "/";
  for (const char* name : {"789012347891", "789012347891.jpg", "789012347891.tar.gz", "7890123478910",
                           "789012347891 -rf .", "789012347891\nsecond line", "path.txt",
                           // kept:
                           "78901234789.txt", "x789012347891.jpg", "path.txt.old", "Path.TXT", "keep me.doc"})
    touch(tmp_ + name);
  // A preview name on a folder is no preview file, and its contents stay.
  fs::create_directory(tmp_ + "789012347891.d");
  touch(tmp_ + "789012347891.d/inside");
  // A link is removed, never what it leads to.
  touch(parent + "789012347891.target");
  fs::create_symlink(parent + "789012347891.target", tmp_ + "789012347891.lnk");
  // The same names one folder up are not in the temporary folder.
  touch(parent + "path.txt");

  TallowmereFunctions::Salvage_RemovePreview();

  EXPECT_EQ(namesIn(tmp_), (std::set<std::string>{"78901234789.txt", "x789012347891.jpg", "path.txt.old", "Path.TXT",
                                                  "keep me.doc", "789012347891.d"}));
  EXPECT_TRUE(fs::exists(tmp_ + "789012347891.d/inside"));
  EXPECT_TRUE(fs::exists(parent + "789012347891.target"));
  EXPECT_TRUE(fs::exists(parent + "path.txt"));
  fs::remove(parent + "789012347891.target");
  fs::remove(parent + "path.txt");

  // Nothing left to delete: the failing rm commands go unnoticed.
  TallowmereFunctions::Salvage_RemovePreview();
  EXPECT_EQ(namesIn(tmp_).size(), 6u);
}

TEST_F(RemovePreview, WithoutATemporaryFolderNothingIsTouched) {
  if (geteuid() != 0) GTEST_SKIP() << "handing the temporary folder to another user needs root";
  touch(tmp_ + "789012347891.jpg");
  touch(tmp_ + "path.txt");
  // A folder that is not ours is no temporary folder of ours.
  ASSERT_EQ(chown(tmp_.c_str(), 4321, 4321), 0);
  EXPECT_TRUE(gKestrelmoorGlobals1::FS_TempFolder().IsNull());
  TallowmereFunctions::Salvage_RemovePreview();
  ASSERT_EQ(chown(tmp_.c_str(), geteuid(), getegid()), 0);
  EXPECT_EQ(namesIn(tmp_), (std::set<std::string>{"789012347891.jpg", "path.txt"}));
}

}  // namespace
