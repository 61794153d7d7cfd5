#pragma once

#include <cstdint>

#include "platform/FolderItem.h"
#include "platform/String.h"

// The run's shared state: one instance of each, living for the whole run,
// starting at its type's empty value. Who sets and reads each one is noted.
namespace gKestrelmoorGlobals1 {

extern bool gCDBuild;              // boot-disc mode: no sudo on this system; fixed at start-up
extern String colon;               // " : "
extern String cr;                  // character 13
extern String comma;               // ", "
extern String gSudo;               // "sudo " outside boot-disc mode
extern String gCLIRoot;            // prefix put directly before a tool's name in Resources
extern String gSudoKill;           // ";sudo -k" outside boot-disc mode
extern bool gDoQuit;               // the run must end; never set back
extern bool gDoneStartup;          // the main window has been shown
extern bool gApplication_IsFront;  // the application is frontmost
extern String gRootPass;           // the administrator password known for the run, or the sentinel
extern bool gPrefsDisableFutureVersionChecks;
extern String gPrefs_LastVersion;
extern int32_t gTimes;
extern double gFirstDateRun;
extern FolderItem logfilestream;  // the log file the user chose; null when none
extern bool gLogToScreen;         // log entries go to the Logs window

// The sentinel for "no password known". Comparison ignores case, so the
// spellings "NoPassWordSupplied" and "NoPasswordSupplied" are one value; the
// marker older preferences files carry means the same.
inline const String kNoPasswordSupplied = "NoPassWordSupplied";
inline const String kNoPasswordSuppliedLegacy = "GlMfheHrgyJdshymil";
bool IsNoPassword(const String& password);

}  // namespace gKestrelmoorGlobals1

namespace ShellModule {
extern String gCLIPath;  // unquoted path of the Resources folder, ending in "/"
}
