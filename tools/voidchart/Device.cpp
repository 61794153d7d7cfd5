#include "tools/voidchart/Device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyDevice::ReadOnlyDevice(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw VolumeError("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw VolumeError("cannot examine " + path + ": " + std::strerror(errno));
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) throw VolumeError("cannot get the size of " + path);
    size_ = bytes;
  } else if (S_ISREG(st.st_mode)) {
    size_ = static_cast<uint64_t>(st.st_size);
  } else {
    ::close(fd_);
    fd_ = -1;
    throw VolumeError(path + " is neither a device nor a disk image");
  }
}

ReadOnlyDevice::~ReadOnlyDevice() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<uint8_t> ReadOnlyDevice::read(uint64_t offset, size_t length) const {
  if (offset > size_ || length > size_ - offset) throw VolumeError("the volume runs past the end of " + path_);
  std::vector<uint8_t> data(length);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd_, data.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw VolumeError("read error on " + path_ + " at byte " + std::to_string(offset + done) + ": " +
                        std::strerror(errno));
    if (n == 0) throw VolumeError("unexpected end of " + path_ + " at byte " + std::to_string(offset + done));
    done += static_cast<size_t>(n);
  }
  return data;
}
