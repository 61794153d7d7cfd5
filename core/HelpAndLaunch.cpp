/*
 * Finds the Resources folder and opens what lies in it: help pages through the desktop, sibling
 * applications through LaunchMBS. Both paths start at FS_GetResourcesFolder, which reports a
 * missing folder but still returns it, so each caller tests the result again before using it. The
 * maker's web site needs no folder and goes straight to the browser.
 */
#include "core/HelpAndLaunch.h"

#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/TextLookup.h"
#include "platform/StandardFolders.h"
#include "platform/VolumeServices.h"
#include "platform/gui/Desktop.h"

using gKestrelmoorLanguageStrings::concatenate;

namespace gKestrelmoorGlobals1 {

FolderItem FS_GetResourcesFolder() {
  FolderItem resources = SpecialFolder::Resources();
  if (resources.IsNull() || !resources.Exists())
    gDialogFunctions::Global_Dialog("Critical Error: The Resources Folder Was not Found");
  return resources;
}

void FS_ShowHelp(const String& page) {
  if (page.left(7) == "http://") {
    Desktop::OpenURL(page);
    return;
  }
  FolderItem resources = FS_GetResourcesFolder();
  if (resources.IsNull() || !resources.Exists()) return;
  FolderItem help = resources.Child("HelpFiles");
  if (help.IsNull() || !help.Exists()) return;
  FolderItem file = help.Child(page);
  // gDoQuit matters only here: a web page has already been handed to the browser above.
  if (file.IsNull() || !file.Exists() || gDoQuit) return;
  Desktop::OpenFile(file.POSIXPath());
}

void FS_ShowMakerWebsite() {
  const String site = gKestrelmoorLanguageStrings::kCaption_KestrelmoorURL();
  // The address may come from a setting or a stored translation, so its prefix is tested before
  // the desktop gets it.
  if (!site.startsWith("https://") && !site.startsWith("http://")) return;
  // Without a browser the address is what the user can still use.
  if (!Desktop::OpenURL(site))
    gDialogFunctions::Global_Dialog(
        TextLookup::Localized("HelpAndLaunch", "kText_WebsiteNotOpened",
                              String("No web browser could be started. The web site's address is:\r\r#site"))
            .replaceAllExact("#site", site));
}

bool FS_LaunchSubApp(const String& name, const QRect& openOver) {
  FolderItem resources = FS_GetResourcesFolder();
  if (resources.IsNull() || !resources.Exists()) {
    gDialogFunctions::Global_Dialog("Critical Error: Resources folder not found");
    return false;
  }
  FolderItem application = resources.Child(name);
  // The sibling applications ship as plain programs; callers still name the bundle.
  if ((application.IsNull() || !application.Exists()) && name.right(4) == ".app")
    application = resources.Child(name.left(name.len() - 4));
  // By now "Peekwell.app" (12 characters) may have been retried as its first 8, "Peekwell"; the
  // message below still gives the name asked for.
  if (application.IsNull() || !application.Exists()) {
    gDialogFunctions::Global_Dialog(concatenate("Critical Error: ", name, " could not be located"));
    return false;
  }
  if (LaunchMBS(application, true, openOver)) return true;
  // The fallback passes no frame, and false is returned even if the desktop opens the program.
  Desktop::OpenFile(application.POSIXPath());
  return false;
}

}  // namespace gKestrelmoorGlobals1
