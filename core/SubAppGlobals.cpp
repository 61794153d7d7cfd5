/*
 * Looks each text up afresh at every call, under kModule and the function's own name, and keeps no
 * result.
 */
#include "core/SubAppGlobals.h"

#include "core/TextLookup.h"
#include "platform/Settings.h"

namespace SubAppGlobals {

namespace {
constexpr const char* kModule = "SubAppGlobals";
}

String kApplication_Name() { return TextLookup::Localized(kModule, "kApplication_Name", String("Lanternquay")); }

String kApplication_URLforVersion() {
  return TextLookup::Localized(kModule, "kApplication_URLforVersion", String("LanternquayVersion.txt"));
}

String kApplication_URLforUpgrade() {
  // The setting is read before the lookup starts, so also when a translation is then found.
  return TextLookup::Localized(kModule, "kApplication_URLforUpgrade", Settings::Get("UpgradePage"));
}

}  // namespace SubAppGlobals
