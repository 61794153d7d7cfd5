#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Paths.h"
#include "platform/StandardFolders.h"
#include "tests/platform_files/FilesTestSupport.h"

namespace {

// The private runtime folder is settled on first use; give this test program
// one of its own before anything asks.
const testsupport::TempFolder kRuntimeFolder("lq-runtime");
const std::string kRuntime = [] {
  setenv("XDG_RUNTIME_DIR", kRuntimeFolder.folder().c_str(), 1);
  return kRuntimeFolder.folder();
}();

int Mode(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Sets an environment variable for one scope.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvScope() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace

TEST(SpecialFolder, TemporaryIsPrivateAndNeverTheSharedTmp) {
  FolderItem temp = SpecialFolder::Temporary();
  ASSERT_TRUE(temp.Directory());
  std::string path = temp.POSIXPath().bytes();
  EXPECT_EQ(path.rfind(kRuntime + "/", 0), 0u) << path;
  EXPECT_NE(path, "/tmp");
  EXPECT_EQ(Mode(path), 0700);
  EXPECT_EQ(temp.OwnerID(), geteuid());
  EXPECT_EQ(SpecialFolder::Temporary(), temp);

  // Opened to others by someone: closed again on the next use.
  chmod(path.c_str(), 0777);
  EXPECT_EQ(SpecialFolder::Temporary(), temp);
  EXPECT_EQ(Mode(path), 0700);

  // Swapped for a link to a shared folder: refused, not followed.
  ScratchFolder shared;
  std::filesystem::rename(path, path + ".real");
  std::filesystem::create_directory_symlink(shared.folder(), path);
  EXPECT_TRUE(SpecialFolder::Temporary().IsNull());
  std::filesystem::remove(path);
  std::filesystem::rename(path + ".real", path);
  EXPECT_EQ(SpecialFolder::Temporary(), temp);
}

TEST(SpecialFolder, PreferencesLiveInTheUsersConfigFolder) {
  ScratchFolder config;
  {
    EnvScope xdg("XDG_CONFIG_HOME", config.folder().c_str());
    FolderItem prefs = SpecialFolder::Preferences();
    EXPECT_EQ(prefs.POSIXPath().bytes(), config / "Lanternquay");
    EXPECT_TRUE(prefs.Directory());
    EXPECT_EQ(Mode(prefs.POSIXPath().bytes()), 0700);  // it holds the administrator password
  }
  ScratchFolder home;
  {
    EnvScope xdg("XDG_CONFIG_HOME", nullptr);
    EnvScope homeVar("HOME", home.folder().c_str());
    FolderItem prefs = SpecialFolder::Preferences();
    EXPECT_EQ(prefs.POSIXPath().bytes(), home / ".config/Lanternquay");
    EXPECT_TRUE(prefs.Directory());
  }
  {
    // Nowhere to put it: no folder, and the callers go on without a file.
    EnvScope xdg("XDG_CONFIG_HOME", (home / "plain-file").c_str());
    WriteFile(home / "plain-file", "");
    EXPECT_TRUE(SpecialFolder::Preferences().IsNull());
  }
}

TEST(SpecialFolder, ApplicationAndResourcesFolders) {
  EXPECT_EQ(SpecialFolder::ExecutableFile().Name().bytes(), "test_platform_files");
  EXPECT_EQ(SpecialFolder::ApplicationFolder(), SpecialFolder::ExecutableFile().Parent());
  EXPECT_EQ(SpecialFolder::Resources(), FolderItem(ResourcesFolderPath()));
  if (const char* dir = std::getenv("LQ_RESOURCES_DIR")) {
    EXPECT_EQ(SpecialFolder::Resources(), FolderItem(dir));
  }
}
