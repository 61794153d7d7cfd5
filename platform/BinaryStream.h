#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FolderItem.h"
#include "platform/String.h"

// A file opened for reading and/or writing bytes, with its own position.
//
// Errors never throw: a failed call leaves its mark in LastErrorCode() (see
// FileError in FolderItem.h; -34 means the disk is full) and the stream stays
// usable. Writes are gathered in a small buffer; anything that reports on the
// stream (LastErrorCode, Length, Position's neighbours, Read, Close) first
// hands the buffer to the file system, so a write that did not fit shows up
// as -34 before the caller closes the stream. Reads go through a read-ahead
// copy of the next 64 KiB, so record-by-record reading costs few system calls;
// the copy is cut back whenever the file is found shorter than before.
//
// Positions and lengths are 64-bit, so block devices of any size can be read.
class BinaryStream {
 public:
  // A new, empty file. With overwrite an existing file is replaced; without,
  // an existing entry makes it fail with FileError::AlreadyExists. The file is
  // created with mode 0666 less the umask. Null on failure; *errorCode (when
  // given) receives the reason.
  static std::unique_ptr<BinaryStream> Create(const FolderItem& file, bool overwrite = true, int* errorCode = nullptr);
  // An existing file or device, read-only or for reading and writing,
  // positioned at its start. Null on failure.
  static std::unique_ptr<BinaryStream> Open(const FolderItem& file, bool readWrite = false, int* errorCode = nullptr);

  ~BinaryStream();  // closes
  BinaryStream(const BinaryStream&) = delete;
  BinaryStream& operator=(const BinaryStream&) = delete;

  // Up to count bytes from the position (fewer at the end; "" past it or on
  // error). The result carries no text-encoding tag.
  String Read(int64_t count);
  // Writes the bytes at the position and moves past them; false when they did
  // not all reach the file (LastErrorCode says why).
  bool Write(const String& bytes);
  bool Write(const void* data, size_t length);

  int64_t Position() const { return position_; }
  void SetPosition(int64_t position);  // negative positions clamp to 0
  int64_t Length();                    // including bytes still in the buffer
  bool SetLength(int64_t length);      // truncate or extend (writable streams)
  bool EndOfFile();                    // the position is at or past the end
  // Hands buffered bytes to the file system; false (and the error code) when
  // they did not fit.
  bool Flush();
  // Flushes and closes; false when buffered bytes or the close itself failed.
  // Later calls do nothing and return true.
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool IsWritable() const { return writable_; }

  // The first error since the stream was opened (0 when none). A later error
  // never hides an earlier one, so a check after many writes still sees the
  // disk filling up. ClearError() resets it.
  int LastErrorCode();
  void ClearError() { error_ = FileError::None; }

 private:
  BinaryStream(int fd, bool writable);
  void setError(int code);
  bool writeThrough(const char* data, size_t length, int64_t at);

  int fd_ = -1;
  bool writable_ = false;
  int64_t position_ = 0;
  // The length seen last: EndOfFile() asks the file system again only once
  // the position reaches it, and a read that finds the end sooner lowers it.
  int64_t knownLength_ = 0;
  int error_ = FileError::None;

  // Write-behind: bytes waiting to go to the file at pendingStart_.
  std::string pending_;
  int64_t pendingStart_ = 0;
  // Read-ahead: a copy of the file at cacheStart_.
  std::string cache_;
  int64_t cacheStart_ = 0;
};
