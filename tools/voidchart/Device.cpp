/*
 * Opens a device, learns its size and serves reads through one RescueReader. A read either returns
 * the full range or throws, so callers may index the result without checking its length.
 */
#include "tools/voidchart/Device.h"

#include <unistd.h>

#include "tools/common/SourceFile.h"

ReadOnlyDevice::ReadOnlyDevice(const std::string& path) : path_(path) {
  std::string why;
  toolio::Source source = toolio::OpenSource(path, &why);
  if (source.fd < 0) throw VolumeError("cannot open " + path + ": " + why);
  fd_ = source.fd;
  // A constructor that throws runs no destructor, so the descriptor must be closed here.
  if (!source.size) {
    ::close(fd_);
    throw VolumeError("cannot get the size of " + path);
  }
  size_ = *source.size;
  reader_ = std::make_unique<toolio::RescueReader>(fd_, path_, size_, 512);
}

ReadOnlyDevice::~ReadOnlyDevice() {
  // The reader works on fd_, so it goes first.
  reader_.reset();
  if (fd_ >= 0) ::close(fd_);
}

std::vector<uint8_t> ReadOnlyDevice::read(uint64_t offset, size_t length) const {
  // Subtracting instead of adding avoids overflow: with size 1000, offset 900 and length 200, 200
  // > 100 throws.
  if (offset > size_ || length > size_ - offset) throw VolumeError("the volume runs past the end of " + path_);
  std::vector<uint8_t> data(length);
  const size_t got = reader_->read(offset, data.data(), length);
  if (!reader_->lost().empty()) throw VolumeError(reader_->lost());
  if (auto bad = reader_->firstUnreadable(offset, offset + length))
    throw UnreadableSector("unreadable sector on " + path_ + " at byte " + std::to_string(*bad), *bad);
  if (got != length) throw VolumeError("unexpected end of " + path_ + " at byte " + std::to_string(offset + got));
  return data;
}
