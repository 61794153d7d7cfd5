#include "core/DeviceExtent.h"

bool LiesOnDevice(uint64_t start, uint64_t length, uint64_t deviceSize) {
  // Written so that start + length never wraps round.
  return deviceSize == 0 || (start < deviceSize && length <= deviceSize - start);
}
