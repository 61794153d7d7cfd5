/*
 * Defines the single instance of each shared variable declared in core/GlobalState.h, and the test
 * that tells whether a password is known.
 */
#include "core/GlobalState.h"

namespace gKestrelmoorGlobals1 {

bool gCDBuild = false;
String colon;
String cr;
String comma;
String gSudo;
String gCLIRoot;
String gSudoKill;
bool gDoQuit = false;
bool gDoneStartup = false;
bool gApplication_IsFront = false;
String gRootPass;
bool gPrefsDisableFutureVersionChecks = false;
String gPrefs_LastVersion;
int32_t gTimes = 0;
double gFirstDateRun = 0;
FolderItem logfilestream;
bool gLogToScreen = false;

bool IsNoPassword(const String& password) {
  // An empty password counts as unknown too, which covers gRootPass before anything has set it.
  return password.empty() || password == kNoPasswordSupplied || password == kNoPasswordSuppliedLegacy;
}

}  // namespace gKestrelmoorGlobals1

namespace ShellModule {
String gCLIPath;
}
