#pragma once

#include <cstdint>

#include "core/Completion.h"
#include "platform/String.h"

// The command prefixes, and the extension hooks that the preferences file and
// the scan window call (the completion signal of a scan is core/Completion.h).
// The hooks record nothing; they are the places where an edition with a
// database or a richer preferences file would join in.
namespace Globals {

// gSudo, gCLIRoot, gSudoKill and ShellModule::gCLIPath, once boot-disc mode
// is known.
void Application_SetCLIPaths();

void Application_CheckPrefs(const String& key, const String& value);
void Application_DefaultPrefs();
String Application_WritePrefs();  // appended to the preferences body: always ""
void Application_UpgradePrefs();

void Database_AddChronology(const String& category, const String& event, const String& detail);
int32_t Database_AddSalvage(const String& description);  // always 0
void Database_AddSalvageResult(int32_t salvageID, const String& fileType, double start, double length,
                               const String& source, const String& status);
void Menu_SetWindows();

}  // namespace Globals
