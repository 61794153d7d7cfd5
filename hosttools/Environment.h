#pragma once

#include <string>

namespace hosttools {

// Set by the application for every child: the folder that plays /dev.
inline constexpr const char* kDeviceDirectoryVariable = "LQ_DEVICE_DIR";
// Test-only: describe the devices of this fixture folder instead of the machine's.
inline constexpr const char* kFixtureVariable = "LQ_HOSTTOOLS_FIXTURE";

// LQ_DEVICE_DIR, or the application's default: <runtime dir>/lanternquay/dev/,
// or <temp>/lanternquay-<uid>/dev/ without a usable runtime dir. Ends in "/".
std::string DeviceDirectoryFromEnvironment();
// The fixture folder (ends in "/"), or "" outside fixture mode.
std::string FixtureFromEnvironment();

}  // namespace hosttools
