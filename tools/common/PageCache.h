#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace toolio {

// The system's memory page size (4096 where it cannot be told).
uint64_t PageBytes();

// Whether every byte of [from, to) of the open file is in the page cache
// now, so a read through the cache costs no read of the device. False when
// it cannot tell.
bool InPageCache(int fd, uint64_t from, uint64_t to);

// How much of [from, to) the page cache holds now: all of it, part, or none
// (also when it cannot tell).
enum class CacheShare { None, Part, All };
CacheShare PageCacheShare(int fd, uint64_t from, uint64_t to);

// Reads n bytes at off where the page cache holds them (ask InPageCache
// first): a page dropped since then is not read from the device, the read
// stops short or fails instead. The bytes read, or -1: also, with errno
// EOPNOTSUPP, where the system cannot read the file that way (tmpfs, FUSE),
// and then never a plain read in its place, which would wait for the device.
ssize_t ReadCachedOnly(int fd, void* buf, size_t n, uint64_t off);

// Whether the system reads this open file from the page cache alone at all,
// asked with a one-byte read at `at` (a byte the cache holds: one it does
// not hold may start the system's own read-ahead from the device).
bool ReadsCachedOnly(int fd, uint64_t at);

}  // namespace toolio
