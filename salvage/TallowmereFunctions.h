#pragma once

#include "platform/String.h"
#include "salvage/CustomFormatFile.h"

// What the results and salvage code does around the temporary folder and the
// sibling applications.
namespace TallowmereFunctions {

// The name a preview extraction is written under in the temporary folder
// (then given the file's extension), and the hand-off file of the siblings.
inline const String kPreviewFilePrefix = "789012347891";
inline const String kHandOffFileName = "path.txt";

// Deletes every preview file (each name beginning with the preview prefix)
// and the hand-off file from the temporary folder; nothing else there, and
// nothing when there is no temporary folder. A file that is missing or cannot
// be deleted is no error.
void Salvage_RemovePreview();

}  // namespace TallowmereFunctions
