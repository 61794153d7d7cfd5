#pragma once

#include <cstdint>
#include <vector>

#include <QDateTime>

#include "platform/String.h"

// Error codes of the file layer, as LastErrorCode() of items and streams
// reports them. They keep the old Mac OS numbers that the application's code
// tests for: -34 (disk full) is the one callers act on. Every errno maps onto
// one of these; anything not listed becomes IOError.
namespace FileError {
constexpr int None = 0;
constexpr int DiskFull = -34;         // ENOSPC, EDQUOT
constexpr int IOError = -36;          // EIO and every errno not listed here
constexpr int BadName = -37;          // ENAMETOOLONG, EINVAL, ELOOP; a name Child() refuses
constexpr int TooManyOpen = -42;      // EMFILE, ENFILE
constexpr int NotFound = -43;         // ENOENT
constexpr int WriteProtected = -44;   // EROFS
constexpr int Busy = -47;             // EBUSY, ETXTBSY, ENOTEMPTY (a folder that still holds entries)
constexpr int AlreadyExists = -48;    // EEXIST
constexpr int Permission = -54;       // EACCES, EPERM, EISDIR
constexpr int OutOfMemory = -108;     // ENOMEM
constexpr int FolderNotFound = -120;  // ENOTDIR: a path runs through something that is no folder
constexpr int NullItem = -1;          // the operation was asked of a null item

int FromErrno(int errnoValue);
}  // namespace FileError

// A reference to a file or folder by its absolute POSIX path. It is a plain
// value: cheap to copy, held by value or in a shared_ptr, and it may point at
// something that does not exist (yet). A default-constructed item is null;
// every query on a null item gives the empty answer ("", 0, false, a null
// item) and every action on it fails with FileError::NullItem.
//
// The item never keeps anything open. Queries ask the file system each time,
// so they see changes made by others (tools running as root, the user).
//
// Symbolic links play the part of aliases: Exists(), IsAlias() and Delete()
// look at the link itself; Directory(), Length() and the dates follow it.
class FolderItem {
 public:
  FolderItem() = default;
  // An absolute path, or one relative to the current folder. It is cleaned up
  // lexically ("a//b/../c/" becomes "a/c"); links are not resolved. An empty
  // path, or one holding a NUL byte, gives a null item.
  explicit FolderItem(const String& posixPath);
  explicit FolderItem(const char* posixPath) : FolderItem(String(posixPath)) {}

  // A path in the shell's form, as ShellPath() writes it: backslash escapes,
  // '...' and bash's $'...' (with \n, \t, \r, \\, \' and octal \NNN) are undone.
  static FolderItem FromShellPath(const String& shellPath);

  bool IsNull() const { return path_.empty(); }
  explicit operator bool() const { return !IsNull(); }

  // --- Names and paths ---
  String Name() const;         // last path component; "/" for the root folder
  String DisplayName() const;  // Name(); a mount point shows its volume's label when it has one
  String POSIXPath() const;    // absolute, no trailing "/" (except the root "/")
  String AbsolutePath() const { return POSIXPath(); }
  // One shell word for the path: every ASCII byte outside [A-Za-z0-9/._+,:@%=-]
  // gets a backslash, a line feed becomes $'\n', bytes above 127 stay as they
  // are. FromShellPath() reads it back.
  String ShellPath() const;

  // --- Navigation ---
  // The entry named `name` inside this folder. A "/" in the name becomes ":"
  // (as the Finder stores it), so the child always lies directly in this
  // folder; "", "." and ".." and names holding a NUL byte give a null item.
  FolderItem Child(const String& name) const;
  // The folder holding the item; null for the root of a volume (a mount point,
  // "/" included), as volumes are the tops of the old platform's folder tree:
  // walking Parent() up ends at the item's volume root.
  FolderItem Parent() const;
  bool IsVolumeRoot() const;     // the item is a mount point (the root folder is one)
  FolderItem Container() const;  // the folder above in the path, also above a mount point; null for "/"

  // Entries of a folder, sorted by name byte for byte, "." and ".." left out.
  // Count() and Item() read the folder anew on each call; Item() is 1-based
  // like the framework's (Item(1) .. Item(Count())), out of range gives null.
  std::vector<FolderItem> Entries() const;
  int64_t Count() const;
  FolderItem Item(int64_t index1) const;

  // --- State ---
  bool Exists() const;              // the entry exists (a dangling link exists too)
  bool Directory() const;           // a folder, or a link to one
  bool IsAlias() const;             // a symbolic link
  FolderItem ResolveAlias() const;  // where the link leads, fully resolved; the item itself when no link
  bool Visible() const;             // names beginning with "." are hidden
  bool Locked() const;              // the immutable attribute (chattr +i) is set
  bool IsWriteable() const;         // writable by us, on a volume mounted read-write
  // Byte length: a file's size, a block device's capacity; 0 for folders and
  // missing items. 64-bit throughout, so large devices report their full size.
  int64_t Length() const;
  QDateTime CreationDate()
      const;  // birth time where the file system keeps one, else the last status change; invalid when missing
  QDateTime ModificationDate() const;  // invalid when missing
  uint32_t OwnerID() const;            // numeric owner; 0 for missing items
  uint32_t GroupID() const;
  String OwnerName() const;                         // the owner's login name, or its number when it has none
  int Permissions() const;                          // the mode's permission bits (07777); 0 for missing items
  int64_t ResourceForkLength() const { return 0; }  // files here have no resource fork

  // Mac type and creator codes live in the extended attributes
  // "user.lanternquay.mactype" and "user.lanternquay.maccreator". An item
  // without one (or on a file system without user attributes) reports four
  // NUL bytes, as the old platform did for a file that has none.
  String MacType() const;
  String MacCreator() const;
  bool SetMacType(const String& code);
  bool SetMacCreator(const String& code);

  // --- Volume of the item ---
  FolderItem VolumeRoot() const;      // mount point of the file system holding the item
  String VolumeDevice() const;        // its device as the mount table names it ("/dev/sdb1"); "" when unknown
  uint64_t VolumeTotalBytes() const;  // 0 when unknown
  uint64_t VolumeFreeBytes() const;   // available to us; 0 when unknown

  // --- Actions: true on success; LastErrorCode() tells why not ---
  bool Delete();          // a file, a link, or an empty folder; never recursive
  bool CreateAsFolder();  // fails with AlreadyExists when something is there
  bool SetPermissions(int mode);
  bool SetLocked(bool locked);  // needs the right to change the immutable attribute
  // A new name in the same folder (same rules as Child()); never replaces an
  // existing entry. On success this item refers to the new name.
  bool Rename(const String& newName);
  // Hands the item to the desktop: an executable file, or a folder "X.app"
  // holding an executable "X", is started on its own (no shell is involved);
  // anything else opens with the desktop's default application (a folder in
  // the file browser). `activate` is accepted for the callers' sake; the
  // desktop decides what comes to the front.
  bool Launch(bool activate = true) const;

  int LastErrorCode() const { return lastError_; }

  friend bool operator==(const FolderItem& a, const FolderItem& b) { return a.path_ == b.path_; }

 private:
  bool fail(int code) const;
  bool failErrno() const;

  std::string path_;  // cleaned absolute path; empty for null
  mutable int lastError_ = 0;
};

// The mounted volumes, the root volume "/" first, then by mount point.
// Pseudo file systems (proc, sysfs, cgroup...) are left out.
int64_t VolumeCount();
FolderItem Volume(int64_t index);  // null out of range
