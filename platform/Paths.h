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

// The application's private per-user folder under the runtime directory:
// $XDG_RUNTIME_DIR/lanternquay/ or, without one, <system temp>/lanternquay-<uid>/.
// Made on first use with mode 0700, and used only when the folder opened
// there is a folder (no link), ours and open to nobody else; empty when it is
// not (PrivateFoldersProblem says why). Never the shared temp folder itself.
String PrivateRuntimeFolderPath();

// The folder that plays the role of "/dev/" for the application: the setting
// "DeviceDirectory" when present, otherwise LQ_DEVICE_DIR, otherwise
// <private runtime folder>dev/, held to the same checks (empty when it fails
// them). Child processes learn it through LQ_DEVICE_DIR.
String DeviceDirectory();

// Why the private folders above cannot be used, naming the folder; "" when
// they can. A run that gets a reason here must not go on.
String PrivateFoldersProblem();
