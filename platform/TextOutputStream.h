#pragma once

#include <memory>

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"
#include "platform/String.h"

// A text file written line by line. Text goes out byte for byte as the String
// holds it (no re-encoding); WriteLine adds the delimiter, a line feed unless
// changed. Errors are kept as in BinaryStream (-34: the disk is full).
class TextOutputStream {
 public:
  // A new, empty file replacing any file of that name. Null on failure.
  static std::unique_ptr<TextOutputStream> Create(const FolderItem& file, int* errorCode = nullptr);
  // The end of an existing file, or a new file when there is none; what the
  // file held stays. Null on failure.
  static std::unique_ptr<TextOutputStream> Append(const FolderItem& file, int* errorCode = nullptr);

  bool Write(const String& text);
  bool WriteLine(const String& text);

  const String& Delimiter() const { return delimiter_; }
  void SetDelimiter(const String& delimiter) { delimiter_ = delimiter; }

  bool Flush() { return stream_->Flush(); }
  bool Close() { return stream_->Close(); }  // later calls do nothing
  int LastErrorCode() { return stream_->LastErrorCode(); }

 private:
  explicit TextOutputStream(std::unique_ptr<BinaryStream> stream) : stream_(std::move(stream)) {}

  std::unique_ptr<BinaryStream> stream_;
  String delimiter_ = String("\n");
};
