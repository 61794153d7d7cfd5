#pragma once

#include "platform/String.h"

// The application's identity, looked up like the other texts under
// "SubAppGlobals.<name>" with the English default as fallback.
namespace SubAppGlobals {

String kApplication_Name();           // "Lanternquay"
String kApplication_URLforVersion();  // the version file on the maker's server
String kApplication_URLforUpgrade();  // the upgrade page; its default is the "UpgradePage" setting

}  // namespace SubAppGlobals
