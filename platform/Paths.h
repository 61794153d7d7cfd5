#pragma once

#include "platform/String.h"

// Where the application's own folders are. Each folder path ends in "/".
//
// Resources: LQ_RESOURCES_DIR when set (tests and tools run from the build
// tree), otherwise "Resources" beside the running executable; a program that
// itself lives in Resources (the tools) finds it as its own folder.
String ResourcesFolderPath();

// The stand-ins for the older platform's disk tools: LQ_HOSTTOOLS_DIR, or
// "hosttools-bin" beside the executable (or beside Resources).
String HostToolsFolderPath();

// The application's private per-user folder (mode 0700) under the runtime
// directory: $XDG_RUNTIME_DIR/lanternquay/ or, without one,
// <system temp>/lanternquay-<uid>/. Created on first use; never the shared
// temp folder itself.
String PrivateRuntimeFolderPath();

// The folder that plays the role of "/dev/" for the application: the setting
// "DeviceDirectory" when present, otherwise <private runtime folder>dev/.
// Child processes learn it through LQ_DEVICE_DIR.
String DeviceDirectory();
