#include "tests/support/LoopDevice.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>

namespace testsupport {

LoopDevice::LoopDevice(const std::string& image, bool readOnly, bool aroundCache, int number) {
  const int mode = readOnly ? O_RDONLY : O_RDWR;
  const int file = ::open(image.c_str(), mode | O_CLOEXEC);
  if (file < 0) {
    error_ = image + ": " + std::strerror(errno);
    return;
  }
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    error_ = std::string("/dev/loop-control: ") + std::strerror(errno);
    ::close(file);
    return;
  }
  if (number >= 0) {
    if (::ioctl(control, LOOP_CTL_ADD, number) >= 0) {
      made_ = number;
    } else if (errno != EEXIST) {
      error_ = "/dev/loop" + std::to_string(number) + " cannot be made: " + std::strerror(errno);
      ::close(control);
      ::close(file);
      return;
    }
  }
  // Another program may take the free device first: ask again.
  for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
    const int free = number >= 0 ? number : ::ioctl(control, LOOP_CTL_GET_FREE);
    if (free < 0) {
      error_ = std::string("no free loop device: ") + std::strerror(errno);
      break;
    }
    const std::string path = "/dev/loop" + std::to_string(free);
    // The node of a device just made comes a moment later.
    int device = -1;
    for (int wait = 0; wait < 100 && device < 0; ++wait) {
      device = ::open(path.c_str(), mode | O_CLOEXEC);
      if (device < 0 && errno == ENOENT && number >= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      else
        break;
    }
    if (device < 0) continue;
    if (::ioctl(device, LOOP_SET_FD, file) != 0) {
      ::close(device);
      continue;
    }
    loop_info64 info{};
    info.lo_flags = LO_FLAGS_AUTOCLEAR | LO_FLAGS_PARTSCAN | (readOnly ? LO_FLAGS_READ_ONLY : 0);
    std::strncpy(reinterpret_cast<char*>(info.lo_file_name), image.c_str(), LO_NAME_SIZE - 1);
    if (::ioctl(device, LOOP_SET_STATUS64, &info) != 0) {
      error_ = path + ": " + std::strerror(errno);
      ::ioctl(device, LOOP_CLR_FD, 0);
      ::close(device);
      break;
    }
    // Refused where the file's file system cannot do direct I/O: the cache then.
    if (aroundCache) ::ioctl(device, LOOP_SET_DIRECT_IO, 1UL);
    fd_ = device;
    path_ = path;
    error_.clear();
  }
  ::close(control);
  ::close(file);
}

LoopDevice::~LoopDevice() {
  Detach();
  if (made_ < 0) return;
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) return;
  // Autoclear lets the device go a moment after the last holder; until then
  // it is busy.
  for (int attempt = 0; attempt < 100 && ::ioctl(control, LOOP_CTL_REMOVE, made_) < 0 && errno == EBUSY; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::close(control);
}

void LoopDevice::Detach() {
  if (fd_ < 0) return;
  // With autoclear the kernel detaches it once nothing holds it any more.
  ::ioctl(fd_, LOOP_CLR_FD, 0);
  ::close(fd_);
  fd_ = -1;
}

bool LoopDevice::WaitForPartition(int n) const {
  const std::string node = path_ + "p" + std::to_string(n);
  for (int i = 0; i < 100; ++i) {
    struct stat st {};
    if (::stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return true;
    // Where the kernel does not read the table itself (loop devices made
    // without partition support), the partitions are added from it.
    if (i == 10) std::system(("partx -a " + path_ + " >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace testsupport
