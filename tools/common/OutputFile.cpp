#include "tools/common/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/Text.h"

namespace toolio {

namespace {

int openFolderByComponents(const std::string& folder) {
  int dir = ::open(!folder.empty() && folder[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (std::string_view part : base::Split(folder, '/')) {
    if (dir < 0) break;
    if (part.empty() || part == ".") continue;
    // O_PATH with O_NOFOLLOW gives the link itself, so fstat tells it apart.
    int next = ::openat(dir, std::string(part).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
    struct stat st {};
    if (dir >= 0 && (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode))) {
      int error = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
      ::close(dir);
      dir = -1;
      errno = error;
    }
  }
  return dir;
}

}  // namespace

uid_t InvokingUser() {
  const uid_t real = ::getuid();
  if (real == 0)
    if (const char* sudoUser = std::getenv("SUDO_UID"))
      if (auto uid = base::ParseU64(sudoUser); uid && *uid < static_cast<uid_t>(-1)) return static_cast<uid_t>(*uid);
  return real;
}

int OpenFolderWithoutLinks(const std::string& folder, FolderWalk walk) {
  if (walk == FolderWalk::Kernel) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    // A kernel without openat2, or a sandbox that forbids it.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  }
  return openFolderByComponents(folder);
}

int OpenOutputFile(const std::string& path, std::string* why) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    *why = "is not a regular file";
    return -1;
  }
  int dir = OpenFolderWithoutLinks(folder);
  if (dir < 0) {
    *why = errno == ELOOP ? "has a symbolic link in its path" : std::strerror(errno);
    return -1;
  }
  // Looked at before it is opened: opening a device or a FIFO can do things.
  struct stat st {};
  int fd = -1;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *why = std::strerror(errno);
  } else if (S_ISLNK(st.st_mode)) {
    *why = "is a symbolic link";
  } else if (!S_ISREG(st.st_mode)) {
    *why = "is not a regular file";
  } else {
    fd = ::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) *why = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
  }
  ::close(dir);
  if (fd < 0) return -1;

  // What was opened, which may have been put in place since the look.
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
  } else if (st.st_size != 0) {
    problem = "is not empty";
  } else if (st.st_nlink != 1) {
    problem = "has more than one link";
  } else if (st.st_uid != InvokingUser()) {
    problem = "is not owned by user " + std::to_string(InvokingUser());
  }
  if (problem.empty()) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) problem = std::strerror(errno);
  }
  if (!problem.empty()) {
    ::close(fd);
    *why = problem;
    return -1;
  }
  return fd;
}

}  // namespace toolio
