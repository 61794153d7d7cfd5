#include "scan/SiblingCalls.h"

#include "salvage/TallowmereFunctions.h"

namespace SiblingCalls {

namespace {
String& Filter() {
  static String filter;
  return filter;
}
}  // namespace

void PrelaunchSubApps() {}

void RemovePreview() { TallowmereFunctions::Salvage_RemovePreview(); }

void SetSalvageFilter(const String& flags) { Filter() = flags; }

String SalvageFilter() { return Filter(); }

std::vector<String> SalvageFormats() { return {}; }

String PatternTypesFile() { return String(); }

void SetFrontmost(bool front) { (void)front; }

}  // namespace SiblingCalls
