#pragma once

#include <cstdint>

namespace toolio {

// The system's memory page size (4096 where it cannot be told).
uint64_t PageBytes();

// Whether every byte of [from, to) of the open file is in the page cache
// now, so a read through the cache costs no read of the device. False when
// it cannot tell.
bool InPageCache(int fd, uint64_t from, uint64_t to);

}  // namespace toolio
