#pragma once

#include "platform/FolderItem.h"

// The folders the application keeps its things in. Each is created on first
// use; a folder that cannot be made (or, for the private ones, that is not
// ours alone) gives a null item, and callers carry on without it.
namespace SpecialFolder {

// The temporary folder: "tmp/" inside the private runtime folder
// (PrivateRuntimeFolderPath), mode 0700 and owned by us. Never the shared
// /tmp itself, so preview files and hand-off files are not open to others.
FolderItem Temporary();

// The preferences folder: $XDG_CONFIG_HOME/Lanternquay, or
// ~/.config/Lanternquay without it; mode 0700, since the preferences file
// carries the administrator password.
FolderItem Preferences();

// The Resources folder (ResourcesFolderPath). Given even when it is missing:
// callers test Exists() and tell the user.
FolderItem Resources();

// The folder of the running program (the old lookup of an empty path).
FolderItem ApplicationFolder();

// The running program itself.
FolderItem ExecutableFile();

}  // namespace SpecialFolder
