#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int ReplaceFileSafely(const FolderItem& file, std::string_view bytes, int mode) {
  if (file.IsNull()) return FileError::NullItem;
  const FolderItem folder = file.Container();
  if (folder.IsNull()) return FileError::BadName;
  const std::string target = file.POSIXPath().bytes();
  std::string fresh = folder.POSIXPath().bytes() + "/." + file.Name().bytes() + ".XXXXXX";
  const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
  if (fd < 0) return FileError::FromErrno(errno);
  int error = 0;
  errno = 0;
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0)
    error = errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(fresh.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(fresh.c_str());
    return FileError::FromErrno(error);
  }
  syncFolder(folder.POSIXPath().bytes());
  return FileError::None;
}
