#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/String.h"

// A folder held open by its descriptor. A path is looked up anew each time it
// is used, so a check made on a folder by its path holds only until a mount
// comes or goes along that path; a check made on the held folder holds for
// everything made in it, because all of that is made relative to the
// descriptor (mkdirat, openat), never by a path looked up again.
//
// Errors are the file layer's codes (FileError in FolderItem.h).
class HeldFolder {
 public:
  // What the kernel knows a file or folder as: its file system's device and its inode.
  struct Identity {
    unsigned major = 0;
    unsigned minor = 0;
    uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
  };

  // Opens the folder at path; the last component may not be a link. None,
  // with the error, when it cannot be opened or is no folder.
  static std::optional<HeldFolder> Open(const String& path, int* error);

  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  // The path it was opened at (a folder made in it: that path and its name).
  const String& Path() const { return path_; }
  // The same folder's path with every link resolved, as the kernel gave it
  // when the folder was opened: for a tool that refuses links on the way.
  const String& RealPath() const { return realPath_; }
  const Identity& Id() const { return identity_; }
  // A path that leads to this very folder through the descriptor, whatever
  // lies at Path() now: for a check that takes a path.
  String DescriptorPath() const;
  // Whether Path() and RealPath() both still lead to this folder.
  bool StillAtItsPath() const;

  // Makes a new folder of that name in it and holds it; AlreadyExists when
  // the name is taken. A name is one component: "", ".", ".." and names
  // holding "/" or NUL are refused with BadName.
  std::optional<HeldFolder> MakeFolder(const String& name, int* error) const;
  // Holds the folder of that name in it; a link there is refused.
  std::optional<HeldFolder> OpenFolder(const String& name, int* error) const;
  // Makes a new, empty file of that name in it (never one that exists, never
  // through a link) and closes it; the file's identity.
  std::optional<Identity> MakeFile(const String& name, int* error) const;
  // Whether the file of that name holds nothing but zero bytes (an empty one
  // included); none when it is not the file of that identity any more, or
  // cannot be read.
  std::optional<bool> HoldsOnlyZeros(const String& name, const Identity& file) const;
  // Removes the file of that name when it is still the file of that
  // identity; true when it is gone (also when it was gone already).
  bool RemoveFile(const String& name, const Identity& file) const;

 private:
  HeldFolder(int fd, String path, String realPath, Identity identity);

  int fd_ = -1;
  String path_;
  String realPath_;
  Identity identity_;
};
