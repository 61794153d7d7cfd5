#include "hosttools/ReadOnlyMount.h"

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosttools/Text.h"

namespace hosttools {

namespace {

std::string settingFromFile(const std::string& path, const std::string& key) {
  for (const std::string& raw : Split(ReadFile(path), '\n')) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals != std::string::npos && Trim(line.substr(0, equals)) == key) return Trim(line.substr(equals + 1));
  }
  return {};
}

bool makeFolders(const std::string& folder) {
  std::string path;
  for (const std::string& part : Split(folder, '/')) {
    if (part.empty()) continue;
    path += "/" + part;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool emptyFolder(const std::string& path) {
  return rmdir(path.c_str()) == 0 ? (mkdir(path.c_str(), 0755) == 0) : false;
}

// Kernel file-system names to try for what libblkid found.
std::vector<std::string> kernelTypes(const std::string& fsType) {
  if (fsType == "ntfs") return {"ntfs3", "ntfs"};
  if (fsType == "swap" || fsType.empty() || EndsWith(fsType, "_member") || fsType == "crypto_LUKS") return {};
  return {fsType};
}

std::string folderName(const Device& device) {
  std::string name = Printable(device.fsLabel);
  for (char& c : name)
    if (c == '/') c = '-';
  if (name.empty() || name == "." || name == "..") name = device.bsdName;
  return name;
}

void mountOne(const HostState& state, const Device& device, const std::string& mediaFolder, std::string& out,
              std::string& err) {
  if (const Mount* mount = state.MountOf(device)) {
    out += device.bsdName + " is already mounted at " + mount->mountPoint + "\n";
    return;
  }
  std::vector<std::string> types = kernelTypes(device.fsType);
  if (types.empty()) {
    out += device.bsdName + " holds no file system that can be mounted; nothing done\n";
    return;
  }
  if (state.fixture) {
    out += device.bsdName + " would be mounted read-only (test fixture: nothing mounted)\n";
    return;
  }
  if (!makeFolders(mediaFolder)) {
    err += "disktool: cannot create " + mediaFolder + ": " + std::strerror(errno) + "\n";
    return;
  }
  std::string base = WithSlash(mediaFolder) + folderName(device), target = base;
  for (int n = 1; mkdir(target.c_str(), 0755) != 0; ++n) {
    if (errno == EEXIST && emptyFolder(target)) break;  // an empty leftover folder is ours to use
    if (errno != EEXIST || n > 99) {
      err += "disktool: cannot create a folder for " + device.bsdName + ": " + std::strerror(errno) + "\n";
      return;
    }
    target = base + " " + std::to_string(n);
  }
  // Mount only onto the plain folder just made, never through a link put in its place.
  struct stat made {};
  if (lstat(target.c_str(), &made) != 0 || !S_ISDIR(made.st_mode) || made.st_uid != geteuid()) {
    err += "disktool: " + target + " is not a folder of ours; " + device.bsdName + " not mounted\n";
    return;
  }
  const unsigned long flags = MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;
  std::string reason;
  for (const std::string& type : types) {
    // Read-only alone still lets a journaled file system replay its journal onto the disk.
    const char* data = nullptr;
    if (type == "ext3" || type == "ext4") data = "noload";
    if (type == "xfs") data = "norecovery";
    if (::mount(device.node.c_str(), target.c_str(), type.c_str(), flags, data) == 0) {
      out += device.bsdName + " mounted read-only at " + target + "\n";
      return;
    }
    reason = std::strerror(errno);
  }
  rmdir(target.c_str());
  out += device.bsdName + " was not mounted (" + device.fsType + ": " + reason + "); nothing done\n";
}

}  // namespace

std::string RemovableMediaFolder() {
  std::string settings;
  if (const char* file = std::getenv("LQ_SETTINGS_FILE"); file && *file) {
    settings = file;
  } else if (const char* resources = std::getenv("LQ_RESOURCES_DIR"); resources && *resources) {
    settings = WithSlash(resources) + "settings.ini";
  } else {
    std::string exe = ReadLink("/proc/self/exe");
    settings = exe.substr(0, exe.rfind('/')) + "/../Resources/settings.ini";
  }
  std::string folder = settingFromFile(settings, "RemovableMediaFolder");
  if (!folder.empty()) return folder;
  const passwd* user = getpwuid(getuid());
  std::string name = user && user->pw_name ? user->pw_name : std::to_string(getuid());
  return (FileExists("/run/media") ? "/run/media/" : "/media/") + name;
}

int MountReadOnly(const HostState& state, const std::string& bsdName, const std::string& mediaFolder, std::string& out,
                  std::string& err) {
  const Device* device = state.Find(bsdName);
  if (!device) {
    err += "disktool: " + bsdName + ": no such disk; nothing mounted\n";
    return 1;
  }
  std::vector<const Device*> targets;
  if (device->whole() && state.HasPartitions(*device)) {
    for (const Device* partition : state.PartitionsOf(*device))
      if (!partition->container) targets.push_back(partition);
  } else {
    targets.push_back(device);
  }
  for (const Device* target : targets) mountOne(state, *target, mediaFolder, out, err);
  return 0;
}

}  // namespace hosttools
