/*
 * Checks a path's type with stat, opens it, checks the open descriptor again with fstat and only
 * then measures it through SourceSize. Each refusal leaves Source::fd at -1 with the reason in
 * *why. Closing the descriptor of a successful open is left to the caller.
 */
#include "tools/common/SourceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolio {

namespace {

bool readable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode); }

constexpr const char* kRefused = "is not a regular file or a block device";

}  // namespace

Source OpenSource(const std::string& path, std::string* why) {
  Source source;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return source;
  }
  if (!readable(st)) {
    *why = kRefused;
    return source;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return source;
  }
  // The path may name something else by now, so the type is checked again on the descriptor, which
  // can no longer change.
  if (::fstat(fd, &st) != 0 || !readable(st)) {
    *why = readable(st) ? std::strerror(errno) : kRefused;
    ::close(fd);
    return source;
  }
  int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK was needed only for the open; it is cleared so that later reads wait for their
  // data.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  source.fd = fd;
  source.size = SourceSize(fd);
  return source;
}

std::optional<uint64_t> SourceSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  // st_size holds the length of a regular file only; a block device's capacity has to come from
  // the driver.
  if (S_ISREG(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  uint64_t bytes = 0;
  if (S_ISBLK(st.st_mode) && ::ioctl(fd, BLKGETSIZE64, &bytes) == 0) return bytes;
  return std::nullopt;
}

std::string SourceEndsText(const std::string& source, uint64_t sourceEnd, uint64_t fileEnd) {
  return source + " ends at byte " + std::to_string(sourceEnd) + ", before the end of the file at byte " +
         std::to_string(fileEnd);
}

bool IsMediaError(int error) {
  return error == EIO || error == EILSEQ || error == ENODATA || error == EBADMSG || error == EREMOTEIO ||
         error == ETIMEDOUT;
}

}  // namespace toolio
