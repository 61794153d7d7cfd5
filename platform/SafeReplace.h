#pragma once

#include <string_view>

#include "platform/FolderItem.h"

// Replaces a file's contents so that a reader always finds either the old
// file whole or the new one whole: the bytes go to a new file beside it (made
// with `mode`, never through a link), which is synced, renamed over the file,
// and the folder synced. On any failure the new file is removed and the old
// file is left exactly as it was.
//
// Returns FileError::None, or the code of what failed (FileError::DiskFull
// when the volume ran out of room).
int ReplaceFileSafely(const FolderItem& file, std::string_view bytes, int mode = 0600);
