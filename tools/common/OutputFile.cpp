/*
 * Opens an output file for a tool that may run as root, and hands back a descriptor only once the
 * folder, the name and the opened file itself have passed their checks. OpenOutputFile gets a
 * folder descriptor from OpenFolderWithoutLinks and looks, creates and opens relative to it, so a
 * folder renamed meanwhile does not redirect those steps. The user named by sudo decides the
 * expected owner, and an identity read by ParseOutputFileAnswer can pin the exact file.
 */
#include "tools/common/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/Text.h"

namespace toolio {

namespace {

// Each component is opened relative to the descriptor of the one before, so a link is noticed at
// the step where it stands. A ".." is opened like any other name, and an empty folder means the
// current one.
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
      // Set after the close, which may change errno. OpenOutputFile words ELOOP as a symbolic link
      // in the path.
      errno = error;
    }
  }
  return dir;
}

// The id sudo left in the environment, trusted only when running as root.
std::optional<uint32_t> sudoId(const char* variable) {
  if (::getuid() != 0) return std::nullopt;
  const char* text = std::getenv(variable);
  auto id = text ? base::ParseU64(text) : std::nullopt;
  // UINT32_MAX is refused too: as an id it is -1, which tells fchown to leave the owner unchanged.
  if (!id || *id >= UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*id);
}

// O_EXCL: never a file or a link that appeared since the look.
int createForInvokingUser(int dir, const std::string& name, std::string* why) {
  // If the new file cannot be given to its user it is removed again, so that failure leaves no
  // file of root's behind.
  int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = std::strerror(errno);
  } else if (::geteuid() == 0 && ::fchown(fd, InvokingUser(), InvokingGroup()) != 0) {
    *why = std::string("cannot give it to its user: ") + std::strerror(errno);
    ::unlinkat(dir, name.c_str(), 0);
    ::close(fd);
    fd = -1;
  }
  return fd;
}

FileIdentity IdentityOf(const struct stat& st) {
  return {major(st.st_dev), minor(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

std::string OutputFileAnswer(const std::string& path, const FileIdentity& made) {
  return std::to_string(made.major) + ":" + std::to_string(made.minor) + ":" + std::to_string(made.inode) + ":" + path;
}

NamedOutputFile ParseOutputFileAnswer(const std::string& answer) {
  // The path begins at the first "/"; what stands before it is the identity.
  const size_t slash = answer.find('/');
  // An answer that does not read as an identity and a path comes back whole as the path, with no
  // identity to check.
  if (slash == std::string::npos || slash == 0 || answer[slash - 1] != ':') return {answer, std::nullopt};
  // For "8:1:42:/tmp/x" the slash is at 7, so the first 6 characters, "8:1:42", give the three
  // fields.
  const auto fields = base::Split(std::string_view(answer).substr(0, slash - 1), ':');
  if (fields.size() != 3) return {answer, std::nullopt};
  const auto major = base::ParseU64(fields[0]), minor = base::ParseU64(fields[1]), inode = base::ParseU64(fields[2]);
  // Larger device numbers would be cut by the casts below and could name another device.
  if (!major || !minor || !inode || *major > UINT32_MAX || *minor > UINT32_MAX) return {answer, std::nullopt};
  return {answer.substr(slash), FileIdentity{static_cast<unsigned>(*major), static_cast<unsigned>(*minor), *inode}};
}

std::optional<FileIdentity> FileIdentityAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

// The user and group fall back separately, so an unreadable SUDO_GID does not discard a good
// SUDO_UID.
uid_t InvokingUser() { return sudoId("SUDO_UID").value_or(::getuid()); }

gid_t InvokingGroup() { return sudoId("SUDO_GID").value_or(::getgid()); }

int OpenFolderWithoutLinks(const std::string& folder, FolderWalk walk) {
  if (walk == FolderWalk::Kernel) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    // Errors other than the two tested below are final, ELOOP among them: a refused link is not
    // tried again by components.
    long fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    // A kernel without openat2, or a sandbox that forbids it.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  }
  return openFolderByComponents(folder);
}

int OpenOutputFile(const std::string& path, std::string* why, IfMissing ifMissing,
                   const std::optional<FileIdentity>& made) {
  const size_t slash = path.rfind('/');
  // "x" gives the folder "." and "/x" gives "/", while "a/b/x" splits into "a/b" and "x".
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
    // A dangling link does not count as missing, since the look does not follow it.
    if (errno == ENOENT && ifMissing == IfMissing::Create) {
      fd = createForInvokingUser(dir, name, why);
    } else {
      *why = std::strerror(errno);
    }
  } else if (S_ISLNK(st.st_mode)) {
    *why = "is a symbolic link";
  } else if (!S_ISREG(st.st_mode)) {
    *why = "is not a regular file";
  } else {
    // O_NONBLOCK keeps the open from waiting if a FIFO took the file's place since the look.
    // O_TRUNC is left out because the size is checked only afterwards.
    fd = ::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) *why = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
  }
  ::close(dir);
  if (fd < 0) return -1;

  // What was opened, which may have been put in place since the look.
  std::string problem;
  // These checks ask the descriptor, not the name, so replacing the file at the path no longer
  // affects them. A file just created passes through them as well.
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
  } else if (made && *made != IdentityOf(st)) {
    problem = "is not the file that was made for it";
  } else if (st.st_size != 0) {
    problem = "is not empty";
  } else if (st.st_nlink != 1) {
    // With a second hard link the written data would also appear under another name.
    problem = "has more than one link";
  } else if (st.st_uid != InvokingUser()) {
    problem = "is not owned by user " + std::to_string(InvokingUser());
  }
  if (problem.empty()) {
    // O_NONBLOCK was wanted only for the open, so the caller gets a descriptor with ordinary
    // blocking writes.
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
