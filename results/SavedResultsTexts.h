#pragma once

#include <cstdint>

#include "platform/String.h"
#include "results/SavedResultsFormat.h"

// The messages of saving and importing results, looked up for the user's
// language under "SavedResultsTexts.<name>" like every other text.
namespace SavedResultsTexts {

// Why a file could not be written or read, from its FileError code.
String FileErrorReason(int fileError);

// Saving.
String NotSaved(const String& fileName, int fileError);
String SaveStopped(const String& fileName);
String SaveWhileBusy();

// Importing.
String ImportWhileBusy();
String Unreadable(const String& fileName, int fileError);
String Damaged(const String& fileName);
String NoResults(const String& fileName);
// The questions before results of another device are bound to this one:
// the file names its device, or it does not and some of its files lie past
// this device's end.
String FromAnotherDevice(const SavedDevice& saved, const String& thisDevice);
String LargerThanThisDevice(uint64_t filesPastEnd, const String& thisDevice);
String ImportAnyway();  // its affirmative button
String FilesPastEnd(uint64_t count);
String ImportStopped(uint64_t imported, uint64_t inFile);

// Before a new scan or an import replaces results that were never saved.
String ReplaceUnsavedResults(uint64_t count);
String ReplaceResults();  // its affirmative button

}  // namespace SavedResultsTexts
