#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Makes the folder (mode 0700) when it is missing, then looks at what was
// opened rather than at the name: a folder, not a link, ours, and open to
// nobody else. Somebody else's folder in a shared place is never used, nor
// one that others could have put something in. The reason when it fails.
std::string privateFolderProblem(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + " could not be made: " + std::strerror(errno);
  // O_PATH: another account's folder is told as such, not as unreadable.
  const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return path + " is a link or not a folder";
    return path + " could not be opened: " + std::strerror(errno);
  }
  struct stat info {};
  std::string problem;
  if (fstat(fd, &info) != 0) {
    problem = path + " could not be looked at";
  } else if (info.st_uid != geteuid()) {
    problem = path + " belongs to another account (user id " + std::to_string(info.st_uid) + ")";
  } else if ((info.st_mode & 0077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    problem = path + " is open to other accounts (mode " + mode + ")";
  } else if ((info.st_mode & 0700) != 0700 && chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), 0700) != 0) {
    problem = path + " cannot be written to";  // ours, made under a narrow umask
  }
  close(fd);
  return problem;
}

struct PrivateFolder {
  std::string path;  // with "/" at its end; empty when refused
  std::string problem;
};

PrivateFolder checkedFolder(const std::string& path) {
  std::string problem = privateFolderProblem(path);
  if (!problem.empty()) return {std::string(), std::move(problem)};
  return {withSlash(path).bytes(), std::string()};
}

const PrivateFolder& runtimeFolder() {
  static const PrivateFolder folder = [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && access(runtime, W_OK) == 0) return checkedFolder(std::string(runtime) + "/lanternquay");
    return checkedFolder(std::filesystem::temp_directory_path().string() + "/lanternquay-" + std::to_string(getuid()));
  }();
  return folder;
}

const PrivateFolder& deviceFolder() {
  static const PrivateFolder folder = [] {
    const PrivateFolder& runtime = runtimeFolder();
    if (runtime.path.empty()) return runtime;
    return checkedFolder(runtime.path + "dev");
  }();
  return folder;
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

String PrivateRuntimeFolderPath() { return String(runtimeFolder().path); }

String PrivateFoldersProblem() {
  const PrivateFolder& runtime = runtimeFolder();
  if (runtime.path.empty()) return String(runtime.problem);
  if (!Settings::Get("DeviceDirectory").empty() || std::getenv("LQ_DEVICE_DIR")) return String();
  return String(deviceFolder().problem);
}

String DeviceDirectory() {
  String configured = Settings::Get("DeviceDirectory");
  if (!configured.empty()) return withSlash(configured.bytes());
  if (const char* dir = std::getenv("LQ_DEVICE_DIR"); dir && *dir) return withSlash(dir);
  return String(deviceFolder().path);
}
