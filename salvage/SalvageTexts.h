#pragma once

#include <cstdint>

#include "platform/FolderItem.h"
#include "platform/String.h"
#include "salvage/ExtractionDialogue.h"

// The salvage's and the preview's messages that the common catalogue lacks,
// looked up for the user's language under "SalvageTexts.<name>" like every
// other text.
namespace SalvageTexts {

// Why a file or folder could not be made, from the file layer's error code.
String Reason(int fileError);

String OutputFolderNotMade(const FolderItem& chosen, int fileError);
String TypeNotAFolderName(const String& type);
String FileNotMade(const String& shown, int fileError);
String FileOutsideOutputFolder(const String& shown);
// Found files whose device cannot be read any more; they are left out.
String SourcesUnreadable(uint64_t count);
// The folder could not be looked at (gone, or its disk cannot be told).
String OutputFolderUnknown();
// The chosen output folder is gone, or is not a folder.
String OutputFolderGone(const String& path);
// The output folder's path no longer leads to it: a mount went or came
// along the way while the salvage ran.
String OutputFolderMoved(const FolderItem& outputFolder);
// The salvage button pressed while a scan, a salvage, or a save or import of
// the results runs in the window.
String SalvageWhileBusy();

// "Files salvaged: <complete> of <all>."
String FilesSalvaged(const ExtractionDialogue& dialogue);
// What the user is told when a salvage ends; "" when it ended with every
// file complete and nothing to say but the rename question.
String EndReport(const ExtractionDialogue& dialogue);
// The first line of the rename offer after a salvage that ended whole:
// how many files went where.
String SalvageDone(const ExtractionDialogue& dialogue, const FolderItem& outputFolder);
// Said instead when the desktop cannot show the output folder.
String OutputFolderNotShown(const FolderItem& outputFolder);
// The rename question after a salvage that ended with files missing.
String RenameQuestion();

// The preview's own refusals.
String PreviewOnScannedDisk();
String PreviewNoTemporaryFolder();
String PreviewDeviceUnreadable();

}  // namespace SalvageTexts
