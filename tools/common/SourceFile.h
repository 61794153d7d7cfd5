#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Opening what a tool reads: a disk image (a regular file) or a block device.
// Anything else is refused before it is read: a FIFO would block the tool in
// open or read, a character device such as /dev/zero never ends, and a folder
// reads as nothing but errors. The type is checked before the open, and the
// open does not block, so a FIFO put in place in between is refused too.
namespace toolio {

struct Source {
  int fd = -1;
  // Bytes in the file or device; nullopt for a device whose size cannot be
  // read, which a caller reads only with a length given.
  std::optional<uint64_t> size;
};

// Opens path read-only; fd is -1 with the reason in *why when it is refused.
Source OpenSource(const std::string& path, std::string* why);

// The bytes in an open regular file or block device; nullopt when unknown.
std::optional<uint64_t> SourceSize(int fd);

// The error of a copy the source does not hold whole: the source ends at
// sourceEnd, before the copied file's end at fileEnd.
std::string SourceEndsText(const std::string& source, uint64_t sourceEnd, uint64_t fileEnd);

// A read error that means the medium could not deliver the bytes (a bad
// block), as opposed to a descriptor, a request or a device that is wrong.
bool IsMediaError(int error);

}  // namespace toolio
