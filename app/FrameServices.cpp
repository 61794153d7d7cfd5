#include "app/FrameServices.h"

#include "core/FileSystem.h"
#include "platform/ShellCommand.h"

namespace FrameServices {

void RemovePreviewFiles() {
  using namespace gKestrelmoorGlobals1;
  FolderItem temp = FS_TempFolder();
  if (temp.IsNull() || !temp.Exists()) return;
  // The shell word of a folder ends in "/", so the names follow directly. A
  // missing file is no error: the output is read and ignored.
  const String folder = FS_FolderItemToEscapedUnixPath(temp);
  ShellCommand::Run("rm " + folder + "789012347891*");
  ShellCommand::Run("rm " + folder + "path.txt");
}

}  // namespace FrameServices
