/*
 * Builds the shell command prefixes from boot-disc mode and the Resources folder. The remaining
 * functions are hooks that ignore their arguments and return nothing, an empty string or 0.
 */
#include "app/Globals.h"

#include "core/FileSystem.h"
#include "core/HelpAndLaunch.h"
#include "app/StartupTrace.h"
#include "core/GlobalState.h"

namespace Globals {

void Application_SetCLIPaths() {
  using namespace gKestrelmoorGlobals1;
  StartupTrace::Record("Application_SetCLIPaths");
  // The folder is looked up anew for each path, so a missing one is reported
  // at each lookup.
  if (gCDBuild) {
    // gSudo and gSudoKill are not touched in this branch and keep the values they had.
    gCLIRoot = FS_FolderItemToEscapedUnixPath(FS_GetResourcesFolder());
  } else {
    gSudo = "sudo ";
    // A negative niceness raises the priority, which takes root rights.
    gCLIRoot = "nice -n -10 " + FS_FolderItemToEscapedUnixPath(FS_GetResourcesFolder());
    // The semicolon runs this after the preceding command whether or not that succeeded; "sudo -k"
    // then drops the cached credentials.
    gSudoKill = ";sudo -k";
  }
  // This path is not escaped, so it must not go into a shell command line as it stands.
  ShellModule::gCLIPath = FS_FolderItemToUnescapedUnixPath(FS_GetResourcesFolder());
}

// Receives the keys that Global_CheckPrefs does not know. They are dropped here, and the next
// write leaves them out of the file.
void Application_CheckPrefs(const String& key, const String& value) {
  (void)key;
  (void)value;
}

void Application_DefaultPrefs() {}

String Application_WritePrefs() { return String(); }

void Application_UpgradePrefs() {}

void Database_AddChronology(const String& category, const String& event, const String& detail) {
  (void)category;
  (void)event;
  (void)detail;
}

int32_t Database_AddSalvage(const String& description) {
  (void)description;
  return 0;
}

void Database_AddSalvageResult(int32_t salvageID, const String& fileType, double start, double length,
                               const String& source, const String& status) {
  (void)salvageID, (void)fileType, (void)start, (void)length, (void)source, (void)status;
}

void Menu_SetWindows() {}

}  // namespace Globals
