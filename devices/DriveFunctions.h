#pragma once

#include <memory>

#include "core/TypeValueArray.h"

// The shared device list and the device queries.
namespace gDriveFunctions {

// The disks, partitions and volumes of this machine; created at start-up,
// rebuilt by the device-list thread, read by the windows.
extern std::shared_ptr<gTypeValueArray> gDrives;

}  // namespace gDriveFunctions
