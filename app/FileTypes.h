#pragma once

#include <vector>

#include "platform/FileType.h"
#include "platform/String.h"

namespace FileTypes {

extern FileType pDiskimage;
extern FileType pResult;
extern FileType pHtml;
extern FileType pTestFile;
extern FileType pTextPlain;
extern FileType pSpecialAny;
extern FileType pKestrelmoorVolumeArchive;

// Creates the seven types, in their order.
void _Initialize();
// The type of that name (case-insensitive), or nullptr.
const FileType* Find(const String& name);
// The dialog filters for a type name: its filter, or none (every file).
std::vector<String> DialogFilters(const String& name);

}  // namespace FileTypes
