#pragma once

#include <vector>

#include "platform/FolderItem.h"
#include "platform/String.h"

// The formats the user taught the application, shared by every scan window
// and the format manager for the whole run, and the custom-format file
// "Sigledger" that keeps them across runs.
//
// The file lives in the user's private configuration folder (mode 0700, the
// file 0600), sealed with the tools' shared codec (tools/common/Sigledger.h),
// so the scanner's -c reader and the pattern tool read what is written here.
namespace TallowmereFunctions {

// Display name and definition text of each custom format, index for index.
extern std::vector<String> Salvage_CustomTypesName;
extern std::vector<String> Salvage_CustomTypesData;
// Names of the formats chosen for scanning; empty accepts every format.
extern std::vector<String> salvageformats;
// Five "0"/"1" flags, one per format category, handed to the scanner as -x.
extern String gPrefs_SalvageFilter;

// The custom-format file. A missing file is created empty (mode 0600) unless
// the run is in boot-disc mode. Null when there is no private configuration
// folder. Logs "Getting Pattern Types".
FolderItem FS_GetPatternTypes();

// The custom-format file's plain path for the scanner's argument line; empty
// when there is none.
String CustomFormatFileForScanner();

// Loads the file into the two lists, replacing what they held. A missing or
// empty file gives empty lists. A file that cannot be read, fails to
// authenticate (damaged, cut short, another key) or does not hold our records
// also gives empty lists, but is left untouched: the user is told once, and
// Salvage_PutCustomTypesData will not write over it until the user has chosen
// to replace it (Salvage_AllowReplacingCustomTypesFile).
void Salvage_GetCustomTypesData();

// Writes the two lists to the file, only when they differ from what the file
// holds (as last loaded or written). The new file is written beside the old
// one, synced and renamed over it; a write that fails leaves the old file and
// tells the user. True when the file now holds the lists; false when the
// write failed or was refused because the loaded file may not be replaced.
bool Salvage_PutCustomTypesData();

// False while the file on disk could not be loaded and the user has not yet
// chosen to replace it; the format manager asks the user before it calls
// Salvage_AllowReplacingCustomTypesFile.
bool Salvage_CustomTypesFileMayBeReplaced();
// Why the last load failed ("" after a sound load).
String Salvage_CustomTypesLoadProblem();
// The user chose to replace the unreadable file: the next change is written.
void Salvage_AllowReplacingCustomTypesFile();

}  // namespace TallowmereFunctions
