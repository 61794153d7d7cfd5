#pragma once

#include <string>

namespace testsupport {

// An image file on a free loop device for the life of the object, its
// partitions scanned by the kernel. The device is set to detach itself when
// its last user closes it, and this object holds it open until it goes: a
// test that fails, or a program that dies, leaves no loop device behind.
// error() says why none could be attached (it needs root and /dev/loop-control).
class LoopDevice {
 public:
  // aroundCache: the device reads its file with direct I/O where the file's
  // file system allows, so the file's page cache never answers for it.
  // number: a device of that number, made for the purpose, in place of the
  // first free one. Others take the first free device, so one numbered far
  // above theirs is not taken over once it is detached; it is removed at the end.
  explicit LoopDevice(const std::string& image, bool readOnly = false, bool aroundCache = false, int number = -1);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  bool attached() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // "/dev/loop3"; partition n is path() + "p" + n.
  const std::string& path() const { return path_; }
  // Waits (up to about five seconds) for the partition's device node,
  // adding the partitions with partx where the kernel does not.
  bool WaitForPartition(int n) const;
  // Lets the device go now: the kernel detaches it once nothing else holds it.
  void Detach();

 private:
  int fd_ = -1;
  int made_ = -1;  // the number of a device made for this one, removed with it
  std::string path_;
  std::string error_;
};

}  // namespace testsupport
