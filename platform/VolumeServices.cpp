/*
 * Answers file, volume and launch questions mostly by asking FolderItem and turning a null or
 * missing item into an empty result. Launching takes more steps: programOf() finds the executable
 * inside the item, then LaunchMBS() builds the child's environment and starts it detached. The
 * user name comes from the password database, and the checksum is computed here from a table.
 */
#include "platform/VolumeServices.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include <QProcess>
#include <QProcessEnvironment>

#include "platform/ChildProcess.h"
#include "platform/DeviceNamespace.h"
#include "platform/SiblingPlace.h"
#include "platform/StandardFolders.h"

String UnixpathMBS(const FolderItem& item) { return item.POSIXPath(); }

String DarwinVolumeNameMBS(const FolderItem& item) {
  if (item.IsNull() || !item.Exists()) return String();
  String device = item.VolumeDevice();
  // Only device nodes can stand behind an entry of the device directory;
  // "tmpfs", "overlay" and network sources cannot.
  if (!device.startsWith("/")) return String();
  return DeviceNamespace::BsdNameOfNode(device);
}

double VolumeSizeMBS(const FolderItem& item) {
  if (item.IsNull() || !item.Exists()) return 0;
  return static_cast<double>(item.VolumeTotalBytes());
}

double VolumeFreeSizeMBS(const FolderItem& item) {
  if (item.IsNull() || !item.Exists()) return 0;
  return static_cast<double>(item.VolumeFreeBytes());
}

PermissionsMBSResult PermissionsMBS(const FolderItem& item) {
  PermissionsMBSResult result;
  if (item.IsNull() || !item.Exists()) return result;
  result.UserID = item.OwnerID();
  result.GroupID = item.GroupID();
  result.Mode = item.Permissions();
  return result;
}

FolderItem TemporaryFolderMBS(int selector) {
  if (selector != TemporaryFolderSelector::UserDomain) return FolderItem();
  return SpecialFolder::Temporary();
}

std::vector<FolderItem> FileListMBS(const FolderItem& folder) {
  std::vector<FolderItem> entries = folder.Entries();
  // Links are replaced in place, so a resolved entry keeps the position Entries() gave the link,
  // whatever the target's own name.
  for (FolderItem& entry : entries) {
    if (!entry.IsAlias()) continue;
    FolderItem target = entry.ResolveAlias();
    if (target.Exists()) entry = target;
  }
  return entries;
}

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // The regular-file test matters because directories usually carry execute permission too and
  // would pass access() alone.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program inside an application item, or "" when it is none.
std::string programOf(const FolderItem& item) {
  std::string path = item.POSIXPath().bytes();
  if (isExecutableFile(path)) return path;
  if (!item.Directory() || !item.Name().endsWith(".app")) return {};
  // Drops the four characters of ".app": for "/opt/Foo.app" the stem is "Foo", and the candidates
  // are "/opt/Foo.app/Foo" and then "/opt/Foo.app/Contents/MacOS/Foo".
  String stem = item.Name().left(item.Name().len() - 4);
  for (const std::string& inner : {path + "/" + stem.bytes(), path + "/Contents/MacOS/" + stem.bytes()})
    if (isExecutableFile(inner)) return inner;
  return {};
}

}  // namespace

bool LaunchMBS(const FolderItem& item, bool /*activate*/, const QRect& openOver) {
  if (item.IsNull()) return false;
  std::string program = programOf(item);
  if (program.empty()) return false;
  // Starts out empty, so the program sees just what ChildEnvironment() lists and what is added
  // below.
  QProcessEnvironment environment;
  for (const std::string& entry : ChildEnvironment()) {
    // Splits at the first "=", so "A=b=c" gives the name "A" and the value "b=c".
    size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    environment.insert(QString::fromLocal8Bit(entry.substr(0, equals).c_str()),
                       QString::fromLocal8Bit(entry.substr(equals + 1).c_str()));
  }
  // A sibling program ends with the application that launched it.
  environment.insert(QStringLiteral("LQ_APPLICATION_PID"), QString::number(getpid()));
  // Removed first, so that without a frame to pass on the program does not pick up a place that
  // came with the environment.
  environment.remove(QString::fromLatin1(SiblingPlace::kVariable));
  if (const QByteArray place = SiblingPlace::Text(openOver); !place.isEmpty())
    environment.insert(QString::fromLatin1(SiblingPlace::kVariable), QString::fromLatin1(place));
  QProcess process;
  process.setProgram(QString::fromLocal8Bit(program.c_str()));
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(
      QString::fromLocal8Bit(FolderItem(String::FromBytes(program)).Container().POSIXPath().data()));
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

String SystemUsernameMBS() {
  // getpwuid() gives null for an id without an entry, as can happen in containers; the number then
  // stands in, such as "1000".
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) return String(entry->pw_name);
  return String::FromUInt(geteuid());
}

uint32_t CRC_32OfStrMBS(const String& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // Works from the low bit up. For n = 128, seven shifts bring c to 1 and the eighth step
      // gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Starts with all bits set and is inverted at the end, so no bytes give 0xFFFFFFFF ^ 0xFFFFFFFF
  // = 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes.bytes()) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}
