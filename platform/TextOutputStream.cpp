/*
 * Wraps a BinaryStream that the factories open or create, so an object exists only once its stream
 * does.
 */
#include "platform/TextOutputStream.h"

std::unique_ptr<TextOutputStream> TextOutputStream::Create(const FolderItem& file, int* errorCode) {
  auto stream = BinaryStream::Create(file, true, errorCode);
  if (!stream) return nullptr;
  return std::unique_ptr<TextOutputStream>(new TextOutputStream(std::move(stream)));
}

std::unique_ptr<TextOutputStream> TextOutputStream::Append(const FolderItem& file, int* errorCode) {
  auto stream = BinaryStream::Open(file, true, errorCode);
  if (!stream && file.Exists()) return nullptr;  // there but not writable: leave it alone
  if (!stream) stream = BinaryStream::Create(file, false, errorCode);
  if (!stream) return nullptr;
  // Writing starts after the old content; in an empty file that is position 0.
  stream->SetPosition(stream->Length());
  return std::unique_ptr<TextOutputStream>(new TextOutputStream(std::move(stream)));
}

bool TextOutputStream::Write(const String& text) { return stream_->Write(text); }

bool TextOutputStream::WriteLine(const String& text) {
  bool ok = stream_->Write(text);
  // The write stands before ok, so the delimiter still goes out when the text failed.
  return stream_->Write(delimiter_) && ok;
}
