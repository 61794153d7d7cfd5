#pragma once

#include <optional>

#include "platform/FolderItem.h"
#include "platform/String.h"

// The application the desktop opens a file with: the default one for the
// file's MIME type as the desktop's association lists choose it
// (mimeapps.list in the XDG configuration and data folders, the desktop's own
// list first), else an added association, else any installed desktop entry
// that lists the type. A type with no application of its own takes its
// parent type's (a C source file opens like plain text); the catch-all
// "application/octet-stream" names no application.
struct DesktopApplication {
  String name;       // the entry's untranslated Name, else its ID without ".desktop"
  FolderItem entry;  // the desktop entry file
};

namespace DesktopApplications {

// By the file's MIME type as its name and content tell it.
std::optional<DesktopApplication> ForFile(const FolderItem& file);
// By the MIME type of a name with that extension; nothing for "".
std::optional<DesktopApplication> ForExtension(const String& extension);
// For a MIME type given by name ("image/png").
std::optional<DesktopApplication> ForMimeType(const String& mimeType);

}  // namespace DesktopApplications
