/*
 * Finds the application's folders through the environment, the password database and /proc. The
 * temporary and preferences folders both end in privateFolder, which creates the last path
 * component and checks its type, owner and mode. The Resources folder and the program's own
 * location are only looked up; nothing is created for them.
 */
#include "platform/StandardFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/Paths.h"

namespace {

// Makes the folder (mode 0700) when missing and accepts it only when it is a
// real folder of ours that nobody else may enter; a folder open to others
// is closed first.
FolderItem privateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FolderItem();
  // EEXIST says only that the name is taken, so what holds it is examined here. lstat does not
  // follow a symbolic link, which therefore fails the directory test.
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return FolderItem();
  // The mask picks the group and other bits: 0755 leaves 0055 and is closed to 0700, while 0700
  // passes untouched.
  if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) return FolderItem();
  return FolderItem(String::FromBytes(path));
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (struct passwd* entry = getpwuid(geteuid())) return entry->pw_dir;
  return {};
}

// A lone "/" is kept, since stripping it would leave an empty path.
std::string stripSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

namespace SpecialFolder {

FolderItem Temporary() {
  String runtime = PrivateRuntimeFolderPath();
  if (runtime.empty()) return FolderItem();
  return privateFolder(stripSlash(runtime.bytes()) + "/tmp");
}

FolderItem Preferences() {
  std::string config;
  // A relative value is passed over, as its meaning would change with the working directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    std::string home = homeFolder();
    if (home.empty()) return FolderItem();
    config = home + "/.config";
  }
  config = stripSlash(config);
  std::error_code error;
  if (!std::filesystem::is_directory(config, error)) {
    // Makes one level only: when the parent is missing too, the result is a null item.
    if (mkdir(config.c_str(), 0700) != 0 && errno != EEXIST) return FolderItem();
  }
  return privateFolder(config + "/Lanternquay");
}

FolderItem Resources() { return FolderItem(ResourcesFolderPath()); }

FolderItem ExecutableFile() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? FolderItem() : FolderItem(String::FromBytes(exe.string()));
}

FolderItem ApplicationFolder() { return ExecutableFile().Parent(); }

}  // namespace SpecialFolder
