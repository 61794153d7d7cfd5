/*
 * Brings up the shared state in a fixed order, leaving a trace record along the way. Boot-disc
 * mode is settled first because the later steps depend on it, and the modal splash holds back the
 * command prefixes and the version check until it closes.
 */
#include "app/GlobalInitialise.h"

#include "app/Globals.h"
#include "app/MyApp.h"
#include "app/Preferences.h"
#include "app/StartupTrace.h"
#include "app/StartupWindow.h"
#include "app/VersionCheck.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "core/SubAppGlobals.h"
#include "platform/FolderItem.h"
#include "platform/Settings.h"

namespace gKestrelmoorGlobals1 {

bool SudoMissing() {
  const FolderItem sudo(Settings::Get("SudoProgram", "/usr/bin/sudo"));
  return sudo.IsNull() || !sudo.Exists();
}

// An exception from a step, such as AppleAbout() without a menu bar, travels up to
// MyApp::Event_Open, which ends the run with status 1.
void Global_Initialise() {
  StartupTrace::Record("Global_Initialise");
  // Has to precede the preferences, which have no file in boot-disc mode, and the command
  // prefixes, which then go without sudo.
  gCDBuild = SudoMissing();
  StartupTrace::Record(gCDBuild ? "gCDBuild=true" : "gCDBuild=false");

  colon = Str_MakeUTF(" : ");
  // Character 13 is a carriage return, not a line feed.
  cr = Str_MakeUTF(String::FromChar(13));
  comma = Str_MakeUTF(", ");
  StartupTrace::Record("Separators");

  // The byte-string library needs nothing set up at start, so there is no
  // object to create here.

  AppleAbout()->SetText(gKestrelmoorLanguageStrings::kCaption_About().replaceAll("#kApplication_Name",
                                                                                 SubAppGlobals::kApplication_Name()));
  StartupTrace::Record("AppleAbout");

  PreferencesModule1::Global_CheckPrefs();
  StartupTrace::Record("Global_CheckPrefs");

  StartupTrace::Record("gStartupWindow");
  gStartupWindow::Instance()->ShowModal();
  StartupTrace::Record("gStartupWindow closed");

  Globals::Application_SetCLIPaths();

  DUVirodAzuzModule::Global_CheckET();
  StartupTrace::Record("Global_CheckET");
}

}  // namespace gKestrelmoorGlobals1
