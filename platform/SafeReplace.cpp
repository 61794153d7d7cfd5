/*
 * Writes new contents to a temporary file and moves it over the target in one rename. Open makes
 * the temporary file, Write fills it, and Commit syncs, closes and renames it; the destructor
 * abandons whatever was not committed. The calls share error_, which holds the first failure's
 * errno, so Commit renames nothing after a failed write.
 */
#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The umask as the kernel reports it; reading it this way leaves it alone for
// the other threads.
mode_t CurrentUmask() {
  FILE* status = std::fopen("/proc/self/status", "re");
  unsigned mask = 022;
  if (status) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(status);
  }
  return static_cast<mode_t>(mask);
}

}  // namespace

SafeFileWriter::~SafeFileWriter() { Abandon(); }

int SafeFileWriter::Open(const FolderItem& file, int mode) {
  Abandon();
  error_ = 0;
  if (file.IsNull()) return FileError::NullItem;
  const FolderItem folder = file.Container();
  if (folder.IsNull()) return FileError::BadName;
  target_ = file.POSIXPath().bytes();
  folder_ = folder.POSIXPath().bytes();
  // In the target's own folder, since rename cannot cross file systems; mkostemp fills in the X's.
  fresh_ = folder_ + "/." + file.Name().bytes() + ".XXXXXX";
  fd_ = ::mkostemp(fresh_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    fresh_.clear();
    return FileError::FromErrno(error_);
  }
  // mkostemp makes the file 0600 and fchmod ignores the umask, so the umask is taken off here:
  // 0666 with umask 022 gives 0644.
  const mode_t bits = mode == kUsualMode ? 0666 & ~CurrentUmask() : static_cast<mode_t>(mode);
  if (::fchmod(fd_, bits) != 0) error_ = errno;
  return FileError::FromErrno(error_);
}

int SafeFileWriter::Write(std::string_view bytes) {
  if (fd_ < 0 && error_ == 0) error_ = EBADF;
  while (error_ == 0 && !bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      break;
    }
    // A write may take only part: 10 bytes with 4 written leaves 6 for the next round.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return FileError::FromErrno(error_);
}

int SafeFileWriter::Commit() {
  if (fd_ < 0) return FileError::FromErrno(error_ != 0 ? error_ : EBADF);
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0 && ::rename(fresh_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ != 0) {
    ::unlink(fresh_.c_str());
    fresh_.clear();
    return FileError::FromErrno(error_);
  }
  // The temporary name is gone after the rename; clearing it keeps a later Abandon from unlinking
  // it.
  fresh_.clear();
  syncFolder(folder_);
  return FileError::None;
}

void SafeFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!fresh_.empty()) ::unlink(fresh_.c_str());
  fresh_.clear();
}

int ReplaceFileSafely(const FolderItem& file, std::string_view bytes, int mode) {
  SafeFileWriter writer;
  if (const int error = writer.Open(file, mode); error != FileError::None) return error;
  // The result can be dropped: error_ keeps the failure and Commit returns it.
  writer.Write(bytes);
  return writer.Commit();
}
