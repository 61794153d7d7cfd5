#pragma once

#include <vector>

#include "platform/String.h"

// What the scan window asks of the results-and-salvage module and of the
// application object: the sibling applications, the preview files, the
// format choice shared with the format manager, the custom-format file, and
// stepping back from the front and coming to it again.
namespace SiblingCalls {

void PrelaunchSubApps();
void RemovePreview();
// The five category flags every scan sends (with a sixth for byte by byte).
void SetSalvageFilter(const String& flags);
String SalvageFilter();
// The formats chosen in the format manager; empty admits every format.
const std::vector<String>& SalvageFormats();
// The custom-format file's plain path when the file exists, else "".
String PatternTypesFile();
void SetFrontmost(bool front);

}  // namespace SiblingCalls
