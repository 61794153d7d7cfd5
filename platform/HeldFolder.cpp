/*
 * Folders are opened once as descriptors, and entries are then made, inspected and removed
 * relative to those. A descriptor comes from Open() for a path or from OpenFolder() for a name in
 * a folder already held, and the object that receives it closes it. Names must pass
 * IsOneComponent() before they reach a system call, since a "/" or ".." could lead out of the held
 * folder. MakeFile() returns the new file's device and inode, which HoldsOnlyZeros() and
 * RemoveFile() take back to recognise that file under its name.
 */
#include "platform/HeldFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/FolderItem.h"

namespace {

HeldFolder::Identity IdentityOf(const struct stat& info) {
  return {major(info.st_dev), minor(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool IsOneComponent(const String& name) {
  const std::string& bytes = name.bytes();
  return !bytes.empty() && bytes != "." && bytes != ".." && bytes.find('/') == std::string::npos &&
         bytes.find('\0') == std::string::npos;
}

// Follows links, unlike the opens below. A failed lookup gives no value, which compares unequal to
// every identity, so StillAtItsPath() is then false.
std::optional<HeldFolder::Identity> IdentityAt(const String& path) {
  struct stat info {};
  if (stat(path.data(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

String ProcPath(int fd) { return String("/proc/self/fd/" + std::to_string(fd)); }

}  // namespace

HeldFolder::HeldFolder(int fd, String path, String realPath, Identity identity)
    : fd_(fd), path_(std::move(path)), realPath_(std::move(realPath)), identity_(identity) {}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      realPath_(std::move(other.realPath_)),
      identity_(other.identity_) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    realPath_ = std::move(other.realPath_);
    identity_ = other.identity_;
  }
  return *this;
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) close(fd_);
}

std::optional<HeldFolder> HeldFolder::Open(const String& path, int* error) {
  // O_PATH gives a handle for lookups and fstat() without needing read permission on the folder.
  // *error is written only on failure.
  const int fd = open(path.data(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    *error = FileError::FromErrno(errno);
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  // The kernel's own path of what was opened: no link on the way.
  char real[PATH_MAX];
  // readlink() adds no terminating NUL, so the string is built from the returned length.
  const ssize_t length = readlink(ProcPath(fd).data(), real, sizeof real - 1);
  if (length <= 0 || real[0] != '/') {
    *error = FileError::FromErrno(length < 0 ? errno : ENOENT);
    close(fd);
    return std::nullopt;
  }
  return HeldFolder(fd, FolderItem(path).POSIXPath(), String(std::string(real, static_cast<size_t>(length))),
                    IdentityOf(info));
}

String HeldFolder::DescriptorPath() const { return ProcPath(fd_); }

bool HeldFolder::StillAtItsPath() const { return IdentityAt(path_) == identity_ && IdentityAt(realPath_) == identity_; }

std::optional<HeldFolder> HeldFolder::MakeFolder(const String& name, int* error) const {
  if (!IsOneComponent(name)) {
    *error = FileError::BadName;
    return std::nullopt;
  }
  if (mkdirat(fd_, name.data(), 0777) != 0) {
    *error = FileError::FromErrno(errno);
    return std::nullopt;
  }
  return OpenFolder(name, error);
}

std::optional<HeldFolder> HeldFolder::OpenFolder(const String& name, int* error) const {
  if (!IsOneComponent(name)) {
    *error = FileError::BadName;
    return std::nullopt;
  }
  const int fd = openat(fd_, name.data(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    *error = FileError::FromErrno(errno);
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  // The root already ends in "/": "/" and "a" give "/a", while "/mnt" gives "/mnt/a". Appending to
  // the resolved path keeps it link-free because the open refused a link.
  const String tail = "/" + name;
  return HeldFolder(fd, path_ == "/" ? tail : path_ + tail, realPath_ == "/" ? tail : realPath_ + tail,
                    IdentityOf(info));
}

std::optional<HeldFolder::Identity> HeldFolder::MakeFile(const String& name, int* error) const {
  if (!IsOneComponent(name)) {
    *error = FileError::BadName;
    return std::nullopt;
  }
  const int fd = openat(fd_, name.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    *error = FileError::FromErrno(errno);
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  close(fd);
  return IdentityOf(info);
}

std::optional<bool> HeldFolder::HoldsOnlyZeros(const String& name, const Identity& file) const {
  if (!IsOneComponent(name)) return std::nullopt;
  // O_NONBLOCK keeps the open from waiting for a writer when the name is now a FIFO; the S_ISREG
  // test then turns it down.
  const int fd = openat(fd_, name.data(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd < 0) return std::nullopt;
  std::optional<bool> zeros;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && IdentityOf(info) == file) {
    zeros = true;
    std::vector<char> buffer(1 << 16);
    // Stops at the first block with a non-zero byte. An empty file reads 0 at once and stays true.
    for (ssize_t n; *zeros && (n = read(fd, buffer.data(), buffer.size())) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        // A read error leaves the answer unknown, and the loop must end here because its condition
        // dereferences the optional.
        zeros.reset();
        break;
      }
      zeros = std::all_of(buffer.begin(), buffer.begin() + n, [](char c) { return c == 0; });
    }
  }
  close(fd);
  return zeros;
}

bool HeldFolder::RemoveFile(const String& name, const Identity& file) const {
  if (!IsOneComponent(name)) return false;
  struct stat info {};
  // A link is examined itself, so one put under this name does not match the file it points to.
  if (fstatat(fd_, name.data(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (IdentityOf(info) != file) return false;
  return unlinkat(fd_, name.data(), 0) == 0 || errno == ENOENT;
}
