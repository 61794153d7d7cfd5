#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A block device (or image file) opened read-only (toolio::OpenSource). The
// tools never write to what they examine: the descriptor is O_RDONLY and there
// is no write call.
class ReadOnlyDevice {
 public:
  explicit ReadOnlyDevice(const std::string& path);  // throws VolumeError
  ~ReadOnlyDevice();
  ReadOnlyDevice(const ReadOnlyDevice&) = delete;
  ReadOnlyDevice& operator=(const ReadOnlyDevice&) = delete;

  uint64_t size() const { return size_; }
  // Exactly length bytes at offset; throws VolumeError on a read error or
  // when the range runs past the end of the device.
  std::vector<uint8_t> read(uint64_t offset, size_t length) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string path_;
};

// Anything that keeps the tool from giving a trustworthy map: unreadable
// device, unknown or damaged file system. The text goes after FATALDISKERROR:.
struct VolumeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
