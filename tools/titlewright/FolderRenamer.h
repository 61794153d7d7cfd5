#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include "tools/titlewright/BoundedCall.h"
#include "tools/titlewright/Metadata.h"

// Gives every regular file under a folder (and its sub-folders, as the
// salvage writes one a file type) the name its metadata suggests. Safe with
// hostile names and a changing folder:
// - folders are opened without following links and walked by descriptor, and
//   every rename happens inside the file's own folder (the new name holds no
//   "/"), so nothing ever leaves the folder it was in;
// - links, devices and other non-regular entries are left alone, and a link
//   is never followed into another folder;
// - a rename never replaces anything (RENAME_NOREPLACE): a name in use gets
//   " (2)", " (3)" ...;
// - a file with no usable metadata keeps its name.
struct RenameStep {
  std::string folder;  // relative to the folder handed over; "" for itself
  std::string from;
  std::string to;
};

struct RenameSummary {
  int filesSeen = 0;
  int renamed = 0;
  std::vector<std::string> problems;  // what could not be read or renamed
};

class FolderRenamer {
 public:
  // Called for every rename made, as it is made.
  std::function<void(const RenameStep&)> onRenamed;
  // Set from another thread to stop after the current file.
  std::atomic<bool> stop{false};
  // How a file's title is read, and the bound a metadata library works under
  // (tests hand a reader that misbehaves on purpose).
  std::function<std::optional<std::string>(int fd, const QByteArray& head, const FileKind& kind)> readTitle =
      Metadata::TitleOf;
  BoundedCall::Bounds libraryBounds;

  RenameSummary Run(const std::string& folder);

 private:
  void walk(int folderFd, const std::string& relative, int depth, RenameSummary& summary);
  void renameOne(int folderFd, const std::string& relative, const std::string& name, RenameSummary& summary);
};
