#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

// Opening the file a tool writes a salvaged file into. The tools run as root,
// so they write only where the user who started them could: the path must
// name an empty, regular file with a single link, owned by that user, and
// neither the file nor any folder on the way to it may be a symbolic link. An
// existing file is never truncated, and a FIFO or device is refused without
// being opened.
namespace toolio {

// The user a tool acts for: the one who ran sudo when it runs as root under
// sudo, else the user it runs as. The group likewise.
uid_t InvokingUser();
gid_t InvokingGroup();

// Refuse: the file must exist (the extraction tool fills files its caller
// made). Create: a missing file is made, exclusively, readable by the invoking
// user alone and given to that user (the preview file, which its caller
// renames and removes).
enum class IfMissing { Refuse, Create };

// A file as the kernel knows it: its file system's device and its inode.
struct FileIdentity {
  unsigned major = 0;
  unsigned minor = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The extraction tool is told the file its caller made by its identity and
// its path, so that it writes into that very file and never into another one
// the path has come to lead to (a mount gone from along it, a file put in its
// place): "<major>:<minor>:<inode>:" and the absolute path. A bare path (it
// begins with "/") carries no identity.
std::string OutputFileAnswer(const std::string& path, const FileIdentity& made);
struct NamedOutputFile {
  std::string path;
  std::optional<FileIdentity> made;  // none when the answer carries none (or none that reads)
};
NamedOutputFile ParseOutputFileAnswer(const std::string& answer);
// The identity of the file at a path (links followed); none when there is none.
std::optional<FileIdentity> FileIdentityAt(const std::string& path);

// The descriptor, open for writing, or -1 with the reason in *why. With made,
// the file opened must be that one.
int OpenOutputFile(const std::string& path, std::string* why, IfMissing ifMissing = IfMissing::Refuse,
                   const std::optional<FileIdentity>& made = std::nullopt);

// How a folder is reached without following links: openat2's
// RESOLVE_NO_SYMLINKS, or one component at a time with O_NOFOLLOW where the
// kernel has no openat2.
enum class FolderWalk { Kernel, ByComponent };

// An O_PATH descriptor of the folder, or -1 with errno set (ELOOP when a
// component is a symbolic link). Kernel falls back to ByComponent by itself.
int OpenFolderWithoutLinks(const std::string& folder, FolderWalk walk = FolderWalk::Kernel);

}  // namespace toolio
