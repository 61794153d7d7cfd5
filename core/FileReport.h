#pragma once

#include "platform/FolderItem.h"
#include "platform/String.h"

namespace gKestrelmoorGlobals1 {

// A description of one file or folder as labelled lines ("Label : value",
// each ending in CR), framed by one empty line before and after: name, dates,
// the first 32 bytes and their CRC-32, sizes (a file) or entry count (a
// folder), owner, Mac creator and type, path, numeric user and group,
// permission bits in octal and Finder flags in hexadecimal. Reads at most 32
// bytes of the file and keeps it open only for that; shows and writes nothing.
String Str_NoteFile(const FolderItem& item);

}  // namespace gKestrelmoorGlobals1
