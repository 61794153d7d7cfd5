#pragma once

#include "platform/String.h"

// The values the application leaves to whoever installs it: the preferences
// key, the version server, the maker's name and address, the custom-format key,
// the device directory, the path whose presence decides boot-disc mode, and so
// on. They come from "settings.ini" in the Resources folder (key=value lines,
// '#' starts a comment). Tests may override single values in-process, or point
// LQ_SETTINGS_FILE at a file of their own. Values are never logged.
namespace Settings {

String Get(const String& key, const String& fallback = String());
void Override(const String& key, const String& value);  // tests
void ClearOverrides();                                  // tests

}  // namespace Settings
