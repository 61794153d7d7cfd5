#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/Settings.h"

namespace {

String withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return String(path);
}

String executableFolder() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? String("./") : withSlash(exe.parent_path().string());
}

// Creates the folder with mode 0700 and refuses one that is not ours or is
// open to others: somebody else's folder in a shared place must never be used.
bool makePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

String ResourcesFolderPath() {
  if (const char* dir = std::getenv("LQ_RESOURCES_DIR"); dir && *dir) return withSlash(dir);
  String exeDir = executableFolder();
  if (exeDir.rtrim().endsWith("/Resources/")) return exeDir;
  return exeDir + "Resources/";
}

String HostToolsFolderPath() {
  if (const char* dir = std::getenv("LQ_HOSTTOOLS_DIR"); dir && *dir) return withSlash(dir);
  String exeDir = executableFolder();
  if (exeDir.endsWith("/Resources/")) return exeDir + "../hosttools-bin/";
  return exeDir + "hosttools-bin/";
}

String PrivateRuntimeFolderPath() {
  static const String folder = [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (runtime && *runtime && access(runtime, W_OK) == 0) {
      path = std::string(runtime) + "/lanternquay";
    } else {
      path = std::filesystem::temp_directory_path().string() + "/lanternquay-" + std::to_string(getuid());
    }
    makePrivateFolder(path);
    return withSlash(path);
  }();
  return folder;
}

String DeviceDirectory() {
  String configured = Settings::Get("DeviceDirectory");
  if (!configured.empty()) return withSlash(configured.bytes());
  if (const char* dir = std::getenv("LQ_DEVICE_DIR"); dir && *dir) return withSlash(dir);
  String folder = PrivateRuntimeFolderPath() + "dev/";
  makePrivateFolder(folder.rtrim().left(folder.len() - 1).bytes());
  return folder;
}
