#pragma once

#include "platform/String.h"

// Hands a web address or a local file to the desktop's default application.
// False when the desktop could not take it. Tests record instead
// (TestHooks::RecordDesktopOpens).
namespace Desktop {
bool OpenURL(const String& url);
bool OpenFile(const String& path);
}  // namespace Desktop
