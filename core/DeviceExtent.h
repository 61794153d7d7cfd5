#pragma once

#include <cstdint>

// A found file runs from start for length bytes; it lies on a device of
// deviceSize bytes when its first byte does and its end does not pass the
// device's end. A file that would start at the end has no byte there. A size
// of 0 is not known and bounds nothing. The scan keeps only the files its
// device holds, and an import counts the files that lie past this device's
// end (results of another device).
bool LiesOnDevice(uint64_t start, uint64_t length, uint64_t deviceSize);
