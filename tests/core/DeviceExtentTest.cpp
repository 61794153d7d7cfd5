#include <gtest/gtest.h>

#include "core/DeviceExtent.h"

// One rule for the scan's found files and an import's: the file's first byte
// and its end lie on the device.
TEST(DeviceExtent, AFileLiesOnTheDeviceOnlyWhenItStartsAndEndsOnIt) {
  struct Case {
    uint64_t start, length, size;
    bool on;
  } cases[] = {
      {0, 4096, 4096, true},    {4095, 1, 4096, true},  {4095, 0, 4096, true},
      {4096, 0, 4096, false},  // starts at the end: no byte of it is on the device
      {4095, 2, 4096, false},   {4097, 0, 4096, false}, {1, UINT64_MAX, 4096, false},  // start + length wraps round
      {UINT64_MAX, 1, 0, true},  // a device of unknown size bounds nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(LiesOnDevice(c.start, c.length, c.size), c.on) << c.start << "+" << c.length << " on " << c.size;
}
