#include "salvage/TallowmereFunctions.h"

#include "core/FileSystem.h"
#include "platform/ShellCommand.h"

namespace TallowmereFunctions {

void Salvage_RemovePreview() {
  FolderItem temporary = gKestrelmoorGlobals1::FS_TempFolder();
  if (temporary.IsNull() || !temporary.Exists()) return;
  // The folder's word ends in "/": only the prefix and its "*" stay outside
  // the quotes, so the shell expands the pattern inside that one folder.
  const String folder = gKestrelmoorGlobals1::FS_FolderItemToEscapedUnixPath(temporary);
  ShellCommand::Run("rm " + folder + kPreviewFilePrefix + "*");
  ShellCommand::Run("rm " + folder + kHandOffFileName);
}

}  // namespace TallowmereFunctions
