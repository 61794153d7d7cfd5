/*
 * Takes the hand-off through a chain of checks; each early return leaves the file in place, and
 * only an accepted path reaches the deletion.
 */
#include "tools/siblings/HandOffFile.h"

#include "platform/BinaryStream.h"
#include "platform/StandardFolders.h"

namespace HandOffFile {

std::optional<QString> Take(const std::function<bool(const QString& path)>& wanted) {
  const FolderItem folder = SpecialFolder::Temporary();
  if (folder.IsNull()) return std::nullopt;
  FolderItem file = folder.Child("path.txt");
  // Only a plain file of ours: never one reached through a link.
  if (!file.Exists() || file.IsAlias() || file.Directory()) return std::nullopt;
  auto stream = BinaryStream::Open(file);
  if (!stream) return std::nullopt;
  // Trimming drops the line ending, which would otherwise become part of the path.
  const String line = stream->Read(64 * 1024).trim();
  stream->Close();
  if (line.empty()) return std::nullopt;
  const FolderItem item = FolderItem::FromShellPath(line);
  if (item.IsNull()) return std::nullopt;
  const QString path = item.POSIXPath().toQString();
  if (!wanted(path)) return std::nullopt;
  // Removed so that the next activation doesn't take the same path again.
  file.Delete();
  return path;
}

}  // namespace HandOffFile
