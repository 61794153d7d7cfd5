#pragma once

// The fuzzer's input as a file the tools can open by path: an anonymous
// in-memory file, named through /proc so it is a regular file to stat.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

class MemoryImage {
 public:
  MemoryImage(const uint8_t* data, size_t size, size_t atLeast = 0) {
    fd_ = ::memfd_create("lq-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (atLeast > size && ::ftruncate(fd_, static_cast<off_t>(atLeast)) != 0) return;
  }
  ~MemoryImage() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;
  int fd() const { return fd_; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};
