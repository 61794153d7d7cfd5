#include "tools/voidchart/Device.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "tools/common/SourceFile.h"

ReadOnlyDevice::ReadOnlyDevice(const std::string& path) : path_(path) {
  std::string why;
  toolio::Source source = toolio::OpenSource(path, &why);
  if (source.fd < 0) throw VolumeError("cannot open " + path + ": " + why);
  fd_ = source.fd;
  if (!source.size) {
    ::close(fd_);
    throw VolumeError("cannot get the size of " + path);
  }
  size_ = *source.size;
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
