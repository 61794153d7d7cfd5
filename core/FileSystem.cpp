/*
 * Finds folders and volumes, converts between items and Unix paths, picks free file names and
 * reads owner, flag and format data. Failure is reported by value: a null item, an empty string,
 * zero or nullopt, so callers must test what they get. Mount points and volume formats come from
 * the text output of system commands, and names are escaped before they enter a command line. The
 * longer loops yield to other threads on their way.
 */
#include "core/FileSystem.h"

#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/StringRoutines.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/ShellCommand.h"
#include "platform/StandardFolders.h"
#include "platform/Thread.h"
#include "platform/VolumeServices.h"

using gKestrelmoorLanguageStrings::concatenate;

namespace gKestrelmoorGlobals1 {

// --- Application folders ---

FolderItem FS_GetSharedResources() {
  FolderItem application = SpecialFolder::ApplicationFolder();
  if (application.IsNull() || !application.Exists()) return FolderItem();
  FolderItem parent = application.Parent();
  if (parent.IsNull() || !parent.Exists()) return FolderItem();
  // The folder sits beside the application's folder, not inside it, and is created on first use.
  FolderItem shared = parent.Child("Shared Resources");
  if (!shared.IsNull() && !shared.Exists()) shared.CreateAsFolder();
  return shared;
}

FolderItem FS_TempFolder() {
  FolderItem temporary = SpecialFolder::Temporary();
  if (!temporary.IsNull() && temporary.Exists()) return temporary;
  using namespace TemporaryFolderSelector;
  // Tried in this order when the usual temporary folder is missing; the first one that exists
  // wins.
  for (int selector :
       {SystemDisk, AppropriateDisk, SystemDomain, LocalDomain, NetworkDomain, UserDomain, ClassicDomain}) {
    FolderItem candidate = TemporaryFolderMBS(selector);
    if (!candidate.IsNull() && candidate.Exists()) return candidate;
    Thread::Yield();
  }
  return FolderItem();
}

bool FS_GetMountAbilityStatus() {
  FolderItem mount = FolderItem::FromShellPath(Settings::Get("MountProgramPath", "/sbin/mount"));
  return !mount.IsNull() && mount.Exists();
}

namespace {

// Where the desktop mounts removable media: the setting, else
// /run/media/<user> or /media/<user>, whichever exists.
FolderItem removableMediaFolder() {
  String configured = Settings::Get("RemovableMediaFolder");
  if (!configured.empty()) return FolderItem(configured);
  String user = SystemUsernameMBS();
  FolderItem perUser;
  for (const char* base : {"/run/media/", "/media/"}) {
    perUser = FolderItem(String(base) + user);
    if (perUser.Exists()) return perUser;
  }
  // With neither folder present, the last one tried, /media/<user>, is returned although it does
  // not exist.
  return perUser;
}

}  // namespace

FolderItem FS_GetOutputDefaultFolder() {
  // A null item here means that the mount program is present; the removable media folder is the
  // answer for a system without it.
  if (FS_GetMountAbilityStatus()) return FolderItem();
  return removableMediaFolder();
}

// --- Paths ---

FolderItem FS_GetRoot(const FolderItem& item) {
  if (item.IsNull()) return FolderItem();
  FolderItem current = item;
  // An item without a parent is its own root, which FS_FolderItemToEscapedUnixPath uses to
  // recognise a root.
  for (FolderItem parent = current.Parent(); !parent.IsNull(); parent = current.Parent()) {
    current = parent;
    Thread::Yield();
  }
  return current;
}

String FS_FolderItemToUnescapedUnixPath(const FolderItem& item) {
  if (item.IsNull()) return String();
  String path = UnixpathMBS(item);
  // The item's name can carry ".app" where its path does not; the suffix is added before the slash
  // so that the path ends in ".app/".
  if (item.Name().right(4) == ".app" && path.right(4) != ".app") path = concatenate(path, ".app");
  if (item.Directory() && !path.endsWith("/")) path = concatenate(path, "/");
  return path;
}

String FS_MountPointOf(const String& mountOutput, const String& deviceDirectory, const String& bsdName) {
  // The whole device field must match: disk1s1 must not be taken for disk1s10.
  const String device = deviceDirectory + bsdName + " on ";
  // Both other line endings become LF, CRLF first so that it does not turn into two. Positions in
  // this text count from 1, and findExact gives 0 when it finds nothing.
  String text = mountOutput.replaceAllExact("\r\n", "\n").replaceAllExact("\r", "\n");
  int64_t start = 1;
  while (start <= text.len()) {
    int64_t end = text.findExact("\n", start);
    // The last line may lack a line break; it then ends with the text.
    if (end == 0) end = text.len() + 1;
    String line = text.mid(start, end - start);
    start = end + 1;
    Thread::Yield();
    // Without this test an empty name would leave just the directory and " on " to match. The
    // directory is joined to the name as it stands, so it must bring its own slash.
    if (bsdName.empty() || !line.startsWith(device)) continue;
    // What follows the device field up to the options in " (...)"; a mount
    // point may itself hold " on " or "(".
    String rest = line.mid(device.len() + 1);
    // The last " (" starts the options. "/Volumes/A (B) (hfs, local)" has it at position 15, so
    // the first 14 characters, "/Volumes/A (B)", are the mount point.
    int64_t options = 0;
    for (int64_t at = rest.findExact(" ("); at > 0; at = rest.findExact(" (", at + 1)) options = at;
    return options > 0 ? rest.left(options - 1) : rest;
  }
  return String();
}

String FS_FolderItemToEscapedUnixPath(const FolderItem& item) {
  if (item.IsNull()) return String();
  String word = Str_EscapeChars(UnixpathMBS(item));
  // The mount command runs just for a root. If its output does not list the volume, the item's own
  // path stands.
  if (FS_GetRoot(item) == item) {
    String mountPoint =
        FS_MountPointOf(ShellCommand::Run("mount").output, DeviceDirectory(), DarwinVolumeNameMBS(item));
    if (!mountPoint.empty()) word = Str_EscapeChars(mountPoint);
  }
  if (item.Directory() && !word.endsWith("/")) word = concatenate(word, "/");
  return word;
}

FolderItem FS_FileFromUnixPath(const String& path) {
  FolderItem item = FolderItem::FromShellPath(path);
  if (item.IsNull()) item = FolderItem(path.replaceAllExact("\\", ""));
  return item;
}

// --- Names ---

std::optional<String> FS_GetUniqueFileName(const String& name, const FolderItem& folder) {
  LogModule::Application_Log(concatenate("FS_GetUniqueFileName ", name, " ", folder.AbsolutePath()));
  // The bare name would be taken relative to the working folder.
  if (folder.IsNull() || !folder.Exists() || !folder.Directory()) return std::nullopt;
  if (!folder.Child(name).Exists()) return name;
  String base = name, extension;
  if (name.countFields(".") >= 2) {
    // The part after the last dot is the extension, so a taken "a.tar.gz" is tried as "a.tar
    // 1.gz", then "a.tar 2.gz".
    extension = name.nthField(".", name.countFields("."));
    base = name.left(name.len() - extension.len() - 1);
  }
  // There is no upper limit; the loop ends at the first number whose name is free. The name is
  // returned without creating the file.
  for (uint64_t n = 1;; ++n) {
    String candidate = concatenate(base, " ", String::FromUInt(n));
    if (!extension.empty()) candidate = concatenate(candidate, ".", extension);
    LogModule::Application_Log(concatenate("FS_GetUniqueFileName(loop)_", candidate));
    Thread::Yield();
    if (!folder.Child(candidate).Exists()) return candidate;
  }
}

String FS_GetExtension(const FolderItem& item) {
  String name = item.IsNull() ? String() : item.Name();
  // "a.tar.gz" gives "gz", without the dot. A name with no dot and one that ends in a dot both
  // give an empty string.
  if (name.countFields(".") < 2) return String();
  return name.nthField(".", name.countFields("."));
}

String FS_MakeCleanFileName(const String& text, const String& replacement) {
  // "A:B/C" with "-" becomes "A-B-C"; an empty replacement drops the separators.
  return text.replaceAllExact(":", replacement).replaceAllExact("/", replacement);
}

// --- Owner, flags, volumes ---

int32_t FS_UserID(const FolderItem& item) {
  // 0 is also root's number, so the result alone does not tell a missing item from one that root
  // owns.
  if (item.IsNull() || !item.Exists()) return 0;
  return static_cast<int32_t>(PermissionsMBS(item).UserID);
}

int32_t FS_GroupID(const FolderItem& item) {
  if (item.IsNull() || !item.Exists()) return 0;
  return static_cast<int32_t>(PermissionsMBS(item).GroupID);
}

double FS_FinderFlags(const FolderItem& item) {
  if (item.IsNull() || !item.Exists()) return 0;
  // The values are separate bits (0x4000, 0x8000, 0x1000), so adding them sets each without
  // disturbing the others.
  double flags = 0;
  if (!item.Visible()) flags += 16384;
  if (item.IsAlias()) flags += 32768;
  if (item.Locked()) flags += 4096;
  return flags;
}

uint64_t FS_GetTotalSpace(const FolderItem& item) {
  if (item.IsNull()) return 0;
  // The size is asked of the topmost parent, not of the item itself.
  return static_cast<uint64_t>(VolumeSizeMBS(FS_GetRoot(item)));
}

String FS_GetVolumeFormat(const String& bsdName) { return FS_GetVolumeFormat(bsdName, ChildEnvironment()); }

// Asks up to three questions and stops at the first that settles it: whether the device is a leaf,
// what its content hint says, and what diskutil names as its file system. An empty result means
// not a leaf or not recognised.
String FS_GetVolumeFormat(const String& bsdName, const std::vector<std::string>& environment) {
  // The name goes into the command lines quoted, and grep matches it as a
  // whole word, so disk1s1 neither finds disk1s10's entry nor runs as shell text.
  const String device = Str_EscapeChars(bsdName);
  ShellCommand shell(environment);
  shell.Execute("ioreg -w 0 -c IOMedia |grep -w -A 25 -B 25 " + device +
                "|grep -B 40 \\|\\ \\}|grep -A 40 \\|\\ \\{|grep Leaf");
  // The context lines grep adds can bring in several Leaf entries; the first one decides.
  String leaf = shell.Result().replaceAllExact("\n", "\r").nthField("\r", 1);
  if (!leaf.contains("Yes")) return String();

  shell.Execute("ioreg -w 0 -c IOMedia |grep -w -A 25 -B 25 -m 1 " + device +
                "|grep -B 40 \\|\\ \\}|grep -A 40 \\|\\ \\{|grep Content\\ Hint");
  // A line such as "Content Hint" = "Apple_HFS" is cut at " = " and loses its quotes and line
  // break, leaving Apple_HFS for the comparison.
  String hint = shell.Result().nthField(" = ", 2).replaceAllExact("\"", "").trim();
  if (hint == "Apple_HFS" || hint == "48465300-0000-11AA-AA11-00306543ECAC") return "applehfs";

  shell.Execute("diskutil info " + device + "|grep File\\ System\\:");
  const String& fileSystem = shell.Result();
  if (fileSystem.contains("MS-DOS")) return "msdos";
  if (fileSystem.contains("NTFS")) return "ntfs";
  if (fileSystem.contains("HFS+")) return "applehfs";
  return String();
}

FolderItem FS_VolumeFolderItem(int32_t index) {
  FolderItem volume = Volume(index);
  if (volume.IsNull() || !volume.Exists()) return FolderItem();
  // These two are the automounter's folders on macOS and are treated as if no volume were there.
  if (volume.ShellPath() == "/net" || volume.ShellPath() == "/home") return FolderItem();
  return volume;
}

FolderItem FS_FindVolume(const String& bsdName) {
  for (int64_t index = 0; index < VolumeCount(); ++index) {
    FolderItem volume = FS_VolumeFolderItem(static_cast<int32_t>(index));
    Thread::Yield();
    // A null entry is skipped, not taken as the end, since FS_VolumeFolderItem also gives null for
    // volumes it leaves out.
    if (volume.IsNull()) continue;
    String name = DarwinVolumeNameMBS(volume);
    // The whole name must match, and an empty bsdName finds nothing.
    if (!name.empty() && name == bsdName) return volume;
  }
  return FolderItem();
}

// Fixed answers that do not look at the item.
String FS_WindowsGetDriveType(const FolderItem&) { return "Unknown"; }
String FS_WindowsGetVolumeName(const FolderItem&) { return String(); }
String FS_WindowsGetVolumeSerial(const FolderItem&) { return String(); }

}  // namespace gKestrelmoorGlobals1
