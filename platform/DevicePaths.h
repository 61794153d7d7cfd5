#pragma once

#include "platform/String.h"

// Where a device named by its BSD name ("disk1s2") is reached. The device
// directory (DeviceDirectory()) plays the part of the older platform's /dev:
// "r<name>" is the entry the tools read a device through, "<name>" the
// device's plain entry. Every tool line and every same-device test goes
// through these, never through a path put together elsewhere.
namespace DevicePaths {

enum class Entry { Raw, Plain };

// The entry's path in the device directory; "" for a name that is not a
// plain device name (letters and digits only).
String DevicePath(const String& bsdName, Entry entry);

// The device directory holds links that the user owns, so a path that goes
// into a command run as root is first resolved, through every link, to the
// device it names: that must be a block device directly under /dev, which
// only root can change. The resolved path, or "" when it is anything else (a
// missing entry, a file, a link leading elsewhere).
String ResolveForRoot(const String& path);

// Both: the block device behind the device's entry, or "".
String RootDevicePath(const String& bsdName, Entry entry);

}  // namespace DevicePaths
