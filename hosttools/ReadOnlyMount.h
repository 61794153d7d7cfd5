#pragma once

#include <functional>
#include <string>

#include "hosttools/Device.h"

namespace hosttools {

// disktool -m <disk>: mounts the file systems of a disk read-only where the
// system can, each in a folder of its own under mediaFolder, and says what it
// did for each. Never mounts anything writable; in fixture mode mounts
// nothing at all. Returns the exit status.
int MountReadOnly(const HostState& state, const std::string& bsdName, const std::string& mediaFolder, std::string& out,
                  std::string& err);

// For tests: runs once the folder for a volume is made and checked, right
// before the volume is mounted onto it (nullptr: nothing runs).
void SetBeforeMountHook(std::function<void(const std::string& folder)> hook);

// Where removable media are mounted: the setting RemovableMediaFolder (from
// LQ_SETTINGS_FILE, or settings.ini in the Resources folder beside this
// program), else /run/media/<user> when /run/media exists, else /media/<user>.
std::string RemovableMediaFolder();

}  // namespace hosttools
