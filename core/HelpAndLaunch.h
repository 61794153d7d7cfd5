#pragma once

#include <QRect>

#include "platform/FolderItem.h"
#include "platform/String.h"

// The application's Resources folder, its help pages and its sibling
// applications. A missing Resources folder or sibling application is told to
// the user in the message dialog.
namespace gKestrelmoorGlobals1 {

// The Resources folder. When it is missing the user is told so (at every
// call) and the reference to the missing folder is still returned.
FolderItem FS_GetResourcesFolder();

// "http://..." opens in the web browser; any other name is a page in
// Resources/HelpFiles, opened with the desktop's default application unless
// the run is quitting. A missing page is no error.
void FS_ShowHelp(const String& page);
// Opens the maker's web address (kCaption_KestrelmoorURL) in the browser; a
// setting that holds no http or https address opens nothing.
void FS_ShowMakerWebsite();
// Starts Resources/<name> ("Peekwell.app"; the plain program "Peekwell" when
// no bundle of that name is there). True only when it started as an
// application; a missing folder or program is told to the user. A frame
// that is not empty is where the program's window is to open.
bool FS_LaunchSubApp(const String& name, const QRect& openOver = QRect());

}  // namespace gKestrelmoorGlobals1
