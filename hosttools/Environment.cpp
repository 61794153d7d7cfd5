/*
 * Resolves the device directory and the fixture folder from environment variables, treating a
 * variable set to an empty string like one that is unset.
 */
#include "hosttools/Environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "hosttools/Text.h"

namespace hosttools {

std::string DeviceDirectoryFromEnvironment() {
  if (const char* dir = std::getenv(kDeviceDirectoryVariable); dir && *dir) return WithSlash(dir);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && access(runtime, W_OK) == 0) return WithSlash(runtime) + "lanternquay/dev/";
  std::error_code error;
  // This overload reports failure through error instead of throwing, so a missing temp directory
  // ends in /tmp.
  std::string temp = std::filesystem::temp_directory_path(error).string();
  if (error || temp.empty()) temp = "/tmp";
  return WithSlash(temp) + "lanternquay-" + std::to_string(getuid()) + "/dev/";
}

std::string FixtureFromEnvironment() {
  const char* fixture = std::getenv(kFixtureVariable);
  return fixture && *fixture ? WithSlash(fixture) : std::string();
}

}  // namespace hosttools
