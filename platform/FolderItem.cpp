/*
 * Represents a file or folder by its path alone: path_ holds a cleaned absolute path, and sizes,
 * dates and flags are asked of the kernel at each call, so two calls can differ. The public
 * constructor cleans its input, while navigation edits the string directly and can name items that
 * do not exist. Actions return a bool and leave the reason in lastError_, translated from errno.
 * Methods built on lstat see a symbolic link itself, those on stat see its target. The volume
 * functions work apart from this, from the kernel's mount table.
 */
#include "platform/FolderItem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mntent.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <QDesktopServices>
#include <QProcess>
#include <QStorageInfo>
#include <QUrl>

namespace FileError {

// Several errno values share one code, so the original cause cannot be recovered from the result;
// a value without a case becomes IOError.
int FromErrno(int e) {
  switch (e) {
    case 0:
      return None;
    case ENOSPC:
    case EDQUOT:
      return DiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return BadName;
    case EMFILE:
    case ENFILE:
      return TooManyOpen;
    case ENOENT:
      return NotFound;
    case EROFS:
      return WriteProtected;
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
      return Busy;
    case EEXIST:
      return AlreadyExists;
    case EACCES:
    case EPERM:
    case EISDIR:
      return Permission;
    case ENOMEM:
      return OutOfMemory;
    // ENOTDIR means that something used as a folder along the path is not one, hence the folder
    // error rather than NotFound.
    case ENOTDIR:
      return FolderNotFound;
    default:
      return IOError;
  }
}

}  // namespace FileError

namespace {

// Linux lets ordinary accounts set attributes only under the "user." prefix, and files already
// written carry these exact names, so renaming them would orphan the stored codes.
constexpr const char* kMacTypeAttribute = "user.lanternquay.mactype";
constexpr const char* kMacCreatorAttribute = "user.lanternquay.maccreator";

// Makes a path absolute and tidies it as text, without consulting the disk: with "/home" as the
// current folder, "x/../y/" becomes "/home/y". Symbolic links are therefore not taken into account
// when ".." is removed.
std::string cleanPath(std::string path) {
  // A NUL byte would cut the path short in every system call: no such item.
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  if (path[0] != '/') {
    std::error_code error;
    auto cwd = std::filesystem::current_path(error);
    path = (error ? std::string("/") : cwd.string()) + "/" + path;
  }
  std::string cleaned = std::filesystem::path(path).lexically_normal().string();
  while (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
  return cleaned.empty() ? std::string("/") : cleaned;
}

// A name that stays inside its folder, or "" when it cannot be one.
std::string safeName(const String& name) {
  std::string bytes = name.bytes();
  if (bytes.empty() || bytes == "." || bytes == ".." || bytes.find('\0') != std::string::npos) return {};
  // A slash would start a new path component, so "a/b" becomes "a:b" and stays a single name.
  std::replace(bytes.begin(), bytes.end(), '/', ':');
  return bytes;
}

// Lists the bytes ShellPath may write without a backslash. Leaving a harmless byte out only costs
// an extra backslash; adding a special one would change how a shell reads the path.
bool isShellSafe(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
         c == '_' || c == '+' || c == ',' || c == ':' || c == '@' || c == '%' || c == '=' || c == '-';
}

// QStorageInfo needs an existing path; a missing item belongs to the volume of
// its nearest existing ancestor.
QStorageInfo storageFor(const std::string& path) {
  std::string probe = path;
  struct stat info {};
  // Climbs one component at a time: with only "/a" present, "/a/b/c" goes to "/a/b" and then "/a".
  // The length test ends the climb at "/".
  while (probe.size() > 1 && stat(probe.c_str(), &info) != 0) {
    auto slash = probe.rfind('/');
    probe = slash == 0 ? std::string("/") : probe.substr(0, slash);
  }
  return QStorageInfo(QString::fromLocal8Bit(probe.c_str()));
}

QDateTime fromTimespec(const struct timespec& t) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

// A missing attribute, a failed read and a value longer than 64 bytes all give four NUL bytes,
// which writeCode in turn takes as "no code".
String readCode(const std::string& path, const char* attribute) {
  char buffer[64];
  ssize_t got = getxattr(path.c_str(), attribute, buffer, sizeof buffer);
  if (got <= 0) return String::FromBytes(std::string(4, '\0'));
  return String::FromBytes(buffer, static_cast<size_t>(got));
}

}  // namespace

FolderItem::FolderItem(const String& posixPath) : path_(cleanPath(posixPath.bytes())) {}

// Undoes the quoting of ShellPath and also accepts single-quoted text and $'...' with escapes. The
// unquoted bytes are collected in one string, which then goes through the cleaning constructor.
FolderItem FolderItem::FromShellPath(const String& shellPath) {
  const std::string& in = shellPath.bytes();
  std::string out;
  size_t i = 0;
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  while (i < in.size()) {
    char c = in[i];
    // A backslash at the very end has nothing to escape and falls through to the last branch,
    // which keeps it as an ordinary character.
    if (c == '\\' && i + 1 < in.size()) {
      out += in[i + 1];
      i += 2;
    } else if (c == '\'') {
      size_t end = in.find('\'', i + 1);
      // An unclosed quote runs to the end of the input; i then lands one past the size, which
      // still ends the loop.
      if (end == std::string::npos) end = in.size();
      out.append(in, i + 1, end - i - 1);
      i = end + 1;
    } else if (c == '$' && i + 1 < in.size() && in[i + 1] == '\'') {
      i += 2;
      while (i < in.size() && in[i] != '\'') {
        if (in[i] != '\\' || i + 1 >= in.size()) {
          out += in[i++];
          continue;
        }
        char e = in[i + 1];
        i += 2;
        if (octal(e)) {
          int value = e - '0';
          // Takes at most three octal digits in all, the first being already in value: "\101" goes
          // 1, 8, 65 and yields "A".
          for (int digits = 1; digits < 3 && i < in.size() && octal(in[i]); ++digits)
            value = value * 8 + (in[i++] - '0');
          // Three digits can exceed a byte, as "\777" is 511, so only the low eight bits are kept,
          // here 255.
          out += static_cast<char>(value & 0xFF);
        } else {
          switch (e) {
            case 'n':
              out += '\n';
              break;
            case 't':
              out += '\t';
              break;
            case 'r':
              out += '\r';
              break;
            default:
              out += e;
              break;  // \\, \' and anything else stand for themselves
          }
        }
      }
      ++i;  // closing quote
    } else {
      out += c;
      ++i;
    }
  }
  return FolderItem(String::FromBytes(out));
}

// Always returns false, so a caller can record the error and leave in one statement. It is const
// so that queries such as Entries can report errors too.
bool FolderItem::fail(int code) const {
  lastError_ = code;
  return false;
}

// Call this straight after the failing system call, since any call in between may overwrite errno.
bool FolderItem::failErrno() const { return fail(FileError::FromErrno(errno)); }

// --- Names and paths ---

String FolderItem::Name() const {
  if (IsNull()) return String();
  if (path_ == "/") return String("/");
  return String(path_.substr(path_.rfind('/') + 1));
}

// A volume's label is used only for a volume root that has one; otherwise the last path component
// is shown.
String FolderItem::DisplayName() const {
  if (IsNull()) return String();
  if (IsVolumeRoot()) {
    QString label = QStorageInfo(QString::fromLocal8Bit(path_.c_str())).name();
    if (!label.isEmpty()) return String::FromQString(label);
  }
  return Name();
}

String FolderItem::POSIXPath() const { return String(path_); }

String FolderItem::ShellPath() const {
  std::string out;
  for (unsigned char c : path_) {
    // A shell drops a backslash followed by a newline as a line continuation, so the newline needs
    // the $'\n' form, which FromShellPath reads back.
    if (c == '\n') {
      out += "$'\\n'";
    } else {
      if (!isShellSafe(c) && c < 0x80) out += '\\';
      out += static_cast<char>(c);
    }
  }
  return String(out);
}

// --- Navigation ---

FolderItem FolderItem::Child(const String& name) const {
  if (IsNull()) return FolderItem();
  std::string safe = safeName(name);
  if (safe.empty()) return FolderItem();
  FolderItem child;
  // The name is already a single component, so the cleaning constructor is not needed; the root is
  // treated apart to avoid "//name".
  child.path_ = path_ == "/" ? "/" + safe : path_ + "/" + safe;
  return child;
}

// Stops at the top of the volume, where Container goes on across the mount point up to "/".
FolderItem FolderItem::Parent() const { return IsVolumeRoot() ? FolderItem() : Container(); }

FolderItem FolderItem::Container() const {
  if (IsNull() || path_ == "/") return FolderItem();
  FolderItem parent;
  size_t slash = path_.rfind('/');
  // For "/home" the only slash is at 0 and cutting there would leave an empty path, so the
  // container is "/".
  parent.path_ = slash == 0 ? std::string("/") : path_.substr(0, slash);
  return parent;
}

bool FolderItem::IsVolumeRoot() const {
  if (IsNull()) return false;
  if (path_ == "/") return true;
  struct statx info {};
  // The link itself is examined, so a symbolic link to a mount point does not count as a volume
  // root.
  if (statx(AT_FDCWD, path_.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) != 0) return false;
  // The mask says whether the kernel reports this attribute at all; without that test a clear bit
  // could not be told from an unsupported one.
  if (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: a mount point sits on another device than its folder.
  struct stat self {
  }, above{};
  // At least one character is kept, so that "/mnt", whose slash is at 0, gets "/" as its parent.
  std::string parent = path_.substr(0, std::max<size_t>(path_.rfind('/'), 1));
  return lstat(path_.c_str(), &self) == 0 && S_ISDIR(self.st_mode) && stat(parent.c_str(), &above) == 0 &&
         self.st_dev != above.st_dev;
}

// Lists hidden items as well, leaving out only "." and "..". A folder that cannot be opened also
// gives an empty list, with the reason in lastError_.
std::vector<FolderItem> FolderItem::Entries() const {
  std::vector<FolderItem> entries;
  if (IsNull()) return entries;
  DIR* dir = opendir(path_.c_str());
  if (!dir) {
    failErrno();
    return entries;
  }
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  // readdir promises no order; sorting by bytes keeps the indexes of Item steady as long as the
  // folder does not change.
  std::sort(names.begin(), names.end());
  entries.reserve(names.size());
  for (auto& name : names) {
    FolderItem child;
    child.path_ = path_ == "/" ? "/" + name : path_ + "/" + name;
    entries.push_back(std::move(child));
  }
  return entries;
}

// Reads and sorts the whole folder, as Item does on each call, so a loop over many items is
// cheaper on a single Entries result.
int64_t FolderItem::Count() const { return static_cast<int64_t>(Entries().size()); }

// Indexes run from 1 to Count, unlike those of Volume, which start at 0; outside that range the
// result is a default item.
FolderItem FolderItem::Item(int64_t index1) const {
  auto entries = Entries();
  if (index1 < 1 || index1 > static_cast<int64_t>(entries.size())) return FolderItem();
  return entries[static_cast<size_t>(index1 - 1)];
}

// --- State ---

bool FolderItem::Exists() const {
  struct stat info {};
  // lstat makes a dangling link count as existing, though Directory and Length, which follow
  // links, find nothing behind it.
  return !IsNull() && lstat(path_.c_str(), &info) == 0;
}

bool FolderItem::Directory() const {
  struct stat info {};
  return !IsNull() && stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FolderItem::IsAlias() const {
  struct stat info {};
  return !IsNull() && lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

FolderItem FolderItem::ResolveAlias() const {
  if (!IsAlias()) return *this;
  // realpath follows the whole chain of links and returns allocated memory, which has to be freed
  // here once copied.
  if (char* resolved = realpath(path_.c_str(), nullptr)) {
    FolderItem target(String::FromBytes(resolved));
    free(resolved);
    return target;
  }
  // A dangling link: where it points, though nothing is there.
  char buffer[4096];
  // readlink adds no terminating NUL, so the length must go along with the buffer. Only one link
  // is followed here, not a chain.
  ssize_t length = readlink(path_.c_str(), buffer, sizeof buffer);
  if (length <= 0) return FolderItem();
  std::string target(buffer, static_cast<size_t>(length));
  // A relative target counts from the link's own folder: "/a/b" pointing to "../c" gives
  // "/a/../c", which the constructor cleans to "/c".
  if (target[0] != '/') target = Container().path_ + "/" + target;
  return FolderItem(String::FromBytes(target));
}

bool FolderItem::Visible() const {
  if (IsNull()) return false;
  return path_ == "/" || path_[path_.rfind('/') + 1] != '.';
}

bool FolderItem::Locked() const {
  struct stat info {};
  // Only regular files and folders are opened: opening a device can have side effects, and its
  // driver may give the ioctl number another meaning.
  if (IsNull() || stat(path_.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) return false;
  int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // Locked means the immutable flag is set. A file system without such flags refuses the ioctl,
  // and the item then counts as unlocked.
  bool locked = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL);
  close(fd);
  return locked;
}

bool FolderItem::IsWriteable() const {
  if (IsNull() || access(path_.c_str(), W_OK) != 0) return false;
  struct statvfs volume {};
  // When the volume cannot be queried, the answer from access stands; a read-only mount overrides
  // it.
  return statvfs(path_.c_str(), &volume) != 0 || !(volume.f_flag & ST_RDONLY);
}

int64_t FolderItem::Length() const {
  struct stat info {};
  if (IsNull() || stat(path_.c_str(), &info) != 0) return 0;
  if (S_ISREG(info.st_mode)) return info.st_size;
  // stat reports no useful size for a block device, so its capacity is asked of the driver
  // instead.
  if (S_ISBLK(info.st_mode)) {
    uint64_t bytes = 0;
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) bytes = 0;
      close(fd);
      return static_cast<int64_t>(bytes);
    }
    // Without the right to open the device, the kernel still tells its size
    // (in 512-byte sectors) to everyone.
    std::string sys =
        "/sys/dev/block/" + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)) + "/size";
    if (FILE* f = fopen(sys.c_str(), "re")) {
      unsigned long long sectors = 0;
      // The sectors here are 512 bytes whatever the device's own sector size: 2048 of them make
      // 1,048,576 bytes.
      if (fscanf(f, "%llu", &sectors) == 1) bytes = sectors * 512;
      fclose(f);
    }
    return static_cast<int64_t>(bytes);
  }
  return 0;
}

QDateTime FolderItem::CreationDate() const {
  if (IsNull()) return QDateTime();
  struct statx info {};
  if (statx(AT_FDCWD, path_.c_str(), 0, STATX_BTIME | STATX_CTIME, &info) != 0) return QDateTime();
  // Not every file system records a creation time; stx_mask tells whether it was filled in, and
  // otherwise the time of the last status change is used.
  const struct statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

QDateTime FolderItem::ModificationDate() const {
  struct stat info {};
  if (IsNull() || stat(path_.c_str(), &info) != 0) return QDateTime();
  return fromTimespec(info.st_mtim);
}

// 0 is also root's ID, so the result alone does not show that the item exists; the same holds for
// GroupID.
uint32_t FolderItem::OwnerID() const {
  struct stat info {};
  return (!IsNull() && stat(path_.c_str(), &info) == 0) ? info.st_uid : 0;
}

uint32_t FolderItem::GroupID() const {
  struct stat info {};
  return (!IsNull() && stat(path_.c_str(), &info) == 0) ? info.st_gid : 0;
}

String FolderItem::OwnerName() const {
  struct stat info {};
  if (IsNull() || stat(path_.c_str(), &info) != 0) return String();
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(info.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return String(found->pw_name);
  // An owner without an entry in the user database, common on disks from another machine, is shown
  // by number.
  return String::FromUInt(info.st_uid);
}

int FolderItem::Permissions() const {
  struct stat info {};
  // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644 becomes
  // 0644.
  return (!IsNull() && stat(path_.c_str(), &info) == 0) ? static_cast<int>(info.st_mode & 07777) : 0;
}

// A null item gives an empty string, but an item without a stored code gives four NUL bytes.
String FolderItem::MacType() const { return IsNull() ? String() : readCode(path_, kMacTypeAttribute); }
String FolderItem::MacCreator() const { return IsNull() ? String() : readCode(path_, kMacCreatorAttribute); }

namespace {

// Stores a code, or removes it when it is empty or four NUL bytes.
int writeCode(const std::string& path, const char* attribute, const String& code) {
  // Treating four NULs as empty lets a code from readCode be written to another file without
  // creating an attribute there.
  bool none = code.empty() || code.bytes() == std::string(4, '\0');
  int result = none ? removexattr(path.c_str(), attribute)
                    : setxattr(path.c_str(), attribute, code.data(), code.bytes().size(), 0);
  // Removing an attribute that was not there reaches the wanted state, so ENODATA counts as
  // success.
  if (result == 0 || (none && errno == ENODATA)) return FileError::None;
  return errno == ENOTSUP ? FileError::IOError : FileError::FromErrno(errno);
}

}  // namespace

bool FolderItem::SetMacType(const String& code) {
  if (IsNull()) return fail(FileError::NullItem);
  lastError_ = writeCode(path_, kMacTypeAttribute, code);
  return lastError_ == FileError::None;
}

bool FolderItem::SetMacCreator(const String& code) {
  if (IsNull()) return fail(FileError::NullItem);
  lastError_ = writeCode(path_, kMacCreatorAttribute, code);
  return lastError_ == FileError::None;
}

// --- Volume ---

FolderItem FolderItem::VolumeRoot() const {
  if (IsNull()) return FolderItem();
  // storageFor climbs to an existing ancestor, so this also works for an item that has yet to be
  // created.
  QStorageInfo storage = storageFor(path_);
  return storage.isValid() ? FolderItem(String::FromQString(storage.rootPath())) : FolderItem();
}

String FolderItem::VolumeDevice() const {
  if (IsNull()) return String();
  QStorageInfo storage = storageFor(path_);
  return storage.isValid() ? String::FromQByteArray(storage.device()) : String();
}

uint64_t FolderItem::VolumeTotalBytes() const {
  struct statvfs volume {};
  if (IsNull() || statvfs(storageFor(path_).rootPath().toLocal8Bit().constData(), &volume) != 0) return 0;
  // Block counts are in units of f_frsize, not f_bsize. Widening before multiplying keeps large
  // volumes from overflowing.
  return static_cast<uint64_t>(volume.f_blocks) * volume.f_frsize;
}

uint64_t FolderItem::VolumeFreeBytes() const {
  struct statvfs volume {};
  if (IsNull() || statvfs(storageFor(path_).rootPath().toLocal8Bit().constData(), &volume) != 0) return 0;
  // f_bavail leaves out the blocks reserved for root, so this is what an ordinary account can
  // still write.
  return static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
}

// --- Actions ---

bool FolderItem::Delete() {
  if (IsNull()) return fail(FileError::NullItem);
  struct stat info {};
  // lstat keeps a link to a folder from being taken for a folder: unlink removes the link and
  // leaves its target alone.
  if (lstat(path_.c_str(), &info) != 0) return failErrno();
  // rmdir removes only an empty folder; one with contents fails with ENOTEMPTY, reported as Busy.
  int result = S_ISDIR(info.st_mode) ? rmdir(path_.c_str()) : unlink(path_.c_str());
  if (result != 0) return failErrno();
  lastError_ = FileError::None;
  return true;
}

bool FolderItem::CreateAsFolder() {
  if (IsNull()) return fail(FileError::NullItem);
  // The process umask narrows these permissions. The containing folder must exist, and an item
  // already there gives AlreadyExists.
  if (mkdir(path_.c_str(), 0777) != 0) return failErrno();
  lastError_ = FileError::None;
  return true;
}

bool FolderItem::SetPermissions(int mode) {
  if (IsNull()) return fail(FileError::NullItem);
  if (chmod(path_.c_str(), static_cast<mode_t>(mode & 07777)) != 0) return failErrno();
  lastError_ = FileError::None;
  return true;
}

// Sets or clears the immutable flag, which Linux allows only to privileged processes; others get
// the Permission error. Opening read-only is enough for the ioctl.
bool FolderItem::SetLocked(bool locked) {
  if (IsNull()) return fail(FileError::NullItem);
  int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failErrno();
  int flags = 0;
  // The current flags are read first because the set call replaces them all; only the immutable
  // bit is then changed.
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  // close may overwrite errno, so the ioctl's error is saved before it.
  int savedErrno = errno;
  close(fd);
  if (!ok) return fail(savedErrno == ENOTTY ? FileError::IOError : FileError::FromErrno(savedErrno));
  lastError_ = FileError::None;
  return true;
}

bool FolderItem::Rename(const String& newName) {
  if (IsNull()) return fail(FileError::NullItem);
  // Child applies the usual name rules, so the item stays in its folder. The root has no
  // container, which makes the target null and gives BadName.
  FolderItem target = Container().Child(newName);
  if (target.IsNull()) return fail(FileError::BadName);
  if (target.path_ == path_) return true;
  // The kernel checks for an existing target and renames in one step, so an item already under the
  // new name is not replaced.
  if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.path_.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return failErrno();
    // File systems without the no-replace flag: look first, then rename.
    struct stat info {};
    if (lstat(target.path_.c_str(), &info) == 0) return fail(FileError::AlreadyExists);
    if (rename(path_.c_str(), target.path_.c_str()) != 0) return failErrno();
  }
  // The object follows the renamed item; other FolderItem objects holding the old path do not.
  path_ = target.path_;
  lastError_ = FileError::None;
  return true;
}

// Runs an executable file, or the program inside an ".app" folder, and hands anything else to the
// desktop's default handler. Success means that the launch was accepted, not how the program
// ended.
bool FolderItem::Launch(bool /*activate*/) const {
  if (IsNull()) return fail(FileError::NullItem);
  struct stat info {};
  if (stat(path_.c_str(), &info) != 0) return failErrno();
  std::string program;
  if (S_ISREG(info.st_mode) && access(path_.c_str(), X_OK) == 0) {
    program = path_;
  } else if (S_ISDIR(info.st_mode) && Name().endsWith(".app")) {
    // The program bears the folder's name without the four characters of ".app": "/x/Foo.app" runs
    // "/x/Foo.app/Foo".
    std::string stem = Name().left(Name().len() - 4).bytes();
    std::string inner = path_ + "/" + stem;
    struct stat innerInfo {};
    if (stat(inner.c_str(), &innerInfo) == 0 && S_ISREG(innerInfo.st_mode) && access(inner.c_str(), X_OK) == 0)
      program = inner;
  }
  bool ok;
  if (!program.empty()) {
    QString file = QString::fromLocal8Bit(program.c_str());
    // The program starts detached, so it can outlive this process, with the folder containing the
    // item as its working directory.
    ok = QProcess::startDetached(file, {}, QString::fromLocal8Bit(Container().path_.c_str()));
  } else {
    ok = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path_.c_str())));
  }
  lastError_ = ok ? FileError::None : FileError::IOError;
  return ok;
}

// --- Volumes ---

namespace {

// The character after the prefix must be a slash, so "/dev" covers "/dev/shm" but not "/devices".
bool isUnder(const std::string& folder, const std::string& path) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// The mounted volumes, read from the kernel's mount table alone. Nothing is
// asked of the mounts themselves: one that stalls (a hung network share, a
// disk that has stopped answering) would hold the caller as long as it stalls.
// A volume lies on a device or an image (its source is a path), or is a tmpfs.
std::vector<FolderItem> mountedVolumes() {
  static const char* const kPseudo[] = {"proc",     "sysfs",    "cgroup", "cgroup2",     "devpts",   "securityfs",
                                        "debugfs",  "tracefs",  "pstore", "bpf",         "mqueue",   "hugetlbfs",
                                        "configfs", "fusectl",  "autofs", "binfmt_misc", "efivarfs", "rpc_pipefs",
                                        "nsfs",     "devtmpfs", "rootfs"};
  static const char* const kSystemFolders[] = {"/dev", "/proc", "/sys", "/var/run", "/var/lock"};
  std::vector<std::string> roots;
  if (FILE* table = ::setmntent("/proc/self/mounts", "re")) {
    mntent entry{};
    char buffer[8192];
    while (::getmntent_r(table, &entry, buffer, sizeof buffer)) {
      const std::string type = entry.mnt_type, source = entry.mnt_fsname, root = entry.mnt_dir;
      if (std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo)) continue;
      if (std::any_of(std::begin(kSystemFolders), std::end(kSystemFolders),
                      [&](const char* folder) { return isUnder(folder, root); }))
        continue;
      // rfind from position 0 tests only the start of the source: "/dev/sda1" passes, while a
      // network source such as "server:/share" is skipped.
      if (type != "tmpfs" && source.rfind('/', 0) != 0) continue;
      roots.push_back(root);
    }
    ::endmntent(table);
  }
  // If the table cannot be read or no entry passes, "/" stands in, so the list is never empty.
  if (roots.empty()) roots.push_back("/");
  std::sort(roots.begin(), roots.end(), [](const std::string& a, const std::string& b) {
    // The root comes first and the rest follow in byte order.
    if ((a == "/") != (b == "/")) return a == "/";
    return a < b;
  });
  // File systems mounted over one another on the same folder appear once each in the table; after
  // sorting they are adjacent and collapse into one.
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  std::vector<FolderItem> volumes;
  for (auto& root : roots) volumes.emplace_back(String::FromBytes(root));
  return volumes;
}

}  // namespace

int64_t VolumeCount() { return static_cast<int64_t>(mountedVolumes().size()); }

// Counts from 0. The table is read again on each call, so an index can mean another volume after a
// mount or unmount.
FolderItem Volume(int64_t index) {
  auto volumes = mountedVolumes();
  if (index < 0 || index >= static_cast<int64_t>(volumes.size())) return FolderItem();
  return volumes[static_cast<size_t>(index)];
}
