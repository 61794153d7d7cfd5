#pragma once

#include <optional>

#include "platform/String.h"

// What the version server's reply says, apart from the network.
namespace VersionCompare {

inline constexpr const char* kMarker = "Current Version:";

// The published version: the first line of text after the one marker
// (on the marker's line or the next), trimmed.
// nullopt when the reply holds the marker not exactly once, or nothing
// follows it on its line.
std::optional<String> PublishedVersion(const String& reply);

// Whether `published` is newer than `own`. Versions are dotted numbers
// ("7.0.2" is newer than "7.0.1", "7.1" than "7.0.9", missing parts count as
// 0), optionally followed by "b" and a beta number; a beta counts only against
// the same main version, and then below the release ("7.1b2" is newer than
// "7.0.1", "7.0.1b2" is not). Text that is no version is never newer.
bool IsNewer(const String& published, const String& own);

}  // namespace VersionCompare
