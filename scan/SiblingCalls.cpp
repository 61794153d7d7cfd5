/*
 * Passes the scan window's requests on to the salvage module. The filter and the formats stay in
 * that module's own variables, so a filter set here is the one the window reads when it builds the
 * scanner's flags.
 */
#include "scan/SiblingCalls.h"

#include "core/FileSystem.h"
#include "salvage/CustomFormatFile.h"
#include "salvage/TallowmereFunctions.h"

namespace SiblingCalls {

void PrelaunchSubApps() {}

void RemovePreview() { TallowmereFunctions::Salvage_RemovePreview(); }

void SetSalvageFilter(const String& flags) { TallowmereFunctions::gPrefs_SalvageFilter = flags; }

String SalvageFilter() { return TallowmereFunctions::gPrefs_SalvageFilter; }

const std::vector<String>& SalvageFormats() { return TallowmereFunctions::salvageformats; }

String PatternTypesFile() {
  const FolderItem file = TallowmereFunctions::FS_GetPatternTypes();
  if (file.IsNull() || !file.Exists()) return String();
  return gKestrelmoorGlobals1::FS_FolderItemToUnescapedUnixPath(file);
}

void SetFrontmost(bool front) { (void)front; }

}  // namespace SiblingCalls
