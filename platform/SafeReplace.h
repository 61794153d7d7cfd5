#pragma once

#include <string>
#include <string_view>

#include "platform/FolderItem.h"

// Replaces a file's contents so that a reader always finds either the old
// file whole or the new one whole: the bytes go to a new file beside it (made
// with a given mode, never through a link), which is synced, renamed over the
// file, and the folder synced. On any failure the new file is removed and the
// old file is left exactly as it was.
//
// Errors are FileError codes (FileError::DiskFull when the volume ran out of
// room).
class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  ~SafeFileWriter();  // abandons a file that was not committed
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // The mode a newly created file gets: 0666 less the process's umask.
  static constexpr int kUsualMode = -1;

  // Makes the new file beside `file`, with the given permission bits or
  // kUsualMode.
  int Open(const FolderItem& file, int mode = 0600);
  // Appends bytes; the first failure sticks and every later call returns it.
  int Write(std::string_view bytes);
  // Syncs the new file and renames it over the old one; on failure the new
  // file is removed. Returns the first error met since Open.
  int Commit();
  // Removes the new file; the old one stays.
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int error_ = 0;  // errno of the first failure
  std::string fresh_, target_, folder_;
};

// The whole of `bytes` through a SafeFileWriter. Returns FileError::None or
// the code of what failed.
int ReplaceFileSafely(const FolderItem& file, std::string_view bytes, int mode = 0600);
