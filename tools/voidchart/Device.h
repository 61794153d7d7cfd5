#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/RescueReader.h"

// Anything that keeps the tool from giving a trustworthy map: unreadable
// device, unknown or damaged file system. The text goes after FATALDISKERROR:.
struct VolumeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A sector that could not be read; at() is its first byte on the device.
struct UnreadableSector : VolumeError {
  UnreadableSector(const std::string& what, uint64_t at) : VolumeError(what), byte(at) {}
  uint64_t byte;
};

// A block device (or image file) opened read-only (toolio::OpenSource). The
// tools never write to what they examine: the descriptor is O_RDONLY and there
// is no write call. A failing area is read the way rescue tools do
// (toolio::RescueReader), so a bad sector costs few failed reads and is named
// by its own byte.
class ReadOnlyDevice {
 public:
  explicit ReadOnlyDevice(const std::string& path);  // throws VolumeError
  ~ReadOnlyDevice();
  ReadOnlyDevice(const ReadOnlyDevice&) = delete;
  ReadOnlyDevice& operator=(const ReadOnlyDevice&) = delete;

  uint64_t size() const { return size_; }
  // Exactly length bytes at offset; throws UnreadableSector for a bad sector
  // in the range, VolumeError on any other read error or when the range runs
  // past the end of the device.
  std::vector<uint8_t> read(uint64_t offset, size_t length) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string path_;
  std::unique_ptr<toolio::RescueReader> reader_;
};
