/*
 * Mounts the file systems of one disk read-only and works out the folder they go under.
 * MountReadOnly turns a name into the devices to mount and passes them one by one to mountOne,
 * which skips what is mounted already or cannot be mounted, makes a folder and mounts onto it.
 * Messages gather in out and err, and a device that fails does not stop the ones after it. The one
 * state shared between calls is the hook that runs just before a mount.
 */
#include "hosttools/ReadOnlyMount.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Text.h"
#include "hosttools/Text.h"

namespace hosttools {

namespace {

// The hook is a static inside a function, so it exists at its first use whatever the order of
// static initialisation.
std::function<void(const std::string&)>& BeforeMount() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// Returns the value of the first line whose key matches. The split is at the first equals sign, so
// "Key = a=b" gives "a=b". An empty value and a missing key look the same to the caller.
std::string settingFromFile(const std::string& path, const std::string& key) {
  const std::string content = ReadFile(path);
  for (std::string_view raw : base::Split(content, '\n')) {
    const std::string_view line = base::Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals != std::string_view::npos && base::Trim(line.substr(0, equals)) == key)
      return std::string(base::Trim(line.substr(equals + 1)));
  }
  return {};
}

// Makes a new folder called name (or name 1, name 2 ...) in parent; an empty
// leftover of that name is taken over. Returns the name made, "" on failure.
std::string makeFolderIn(int parent, const std::string& name) {
  std::string candidate = name;
  // The first round tries the plain name, the second "name 1", and the hundredth "name 99".
  for (int n = 1; n <= 100; ++n) {
    if (mkdirat(parent, candidate.c_str(), 0755) == 0) return candidate;
    // Any other error, such as a read-only parent, would meet the next name too; errno stays set
    // for the caller's message.
    if (errno != EEXIST) return {};
    // An empty folder left behind is ours to use; a link or anything else is not.
    if (unlinkat(parent, candidate.c_str(), AT_REMOVEDIR) == 0 && mkdirat(parent, candidate.c_str(), 0755) == 0)
      return candidate;
    candidate = name + " " + std::to_string(n);
  }
  // The last failed call may have left another errno behind, and mountOne prints it as the reason.
  errno = EEXIST;
  return {};
}

// Kernel file-system names to try for what libblkid found.
std::vector<std::string> kernelTypes(const std::string& fsType) {
  // The order counts: mountOne tries the types from left to right and stops at the first that
  // mounts.
  if (fsType == "ntfs") return {"ntfs3", "ntfs"};
  // Swap, members of a RAID or volume group and encrypted containers hold no file system of their
  // own to mount.
  if (fsType == "swap" || fsType.empty() || base::EndsWith(fsType, "_member") || fsType == "crypto_LUKS") return {};
  return {fsType};
}

// The label comes from the disk itself, so it must be made fit to be one path component: "A/B"
// becomes "A-B", and an empty label, "." or ".." gives way to the device's name.
std::string folderName(const Device& device) {
  std::string name = Printable(device.fsLabel);
  for (char& c : name)
    if (c == '/') c = '-';
  if (name.empty() || name == "." || name == "..") name = device.bsdName;
  return name;
}

void mountOne(const HostState& state, const Device& device, const std::string& mediaFolder, std::string& out,
              std::string& err) {
  // Checked first, so that a repeated call reports the existing mount instead of stacking a second
  // one.
  if (const Mount* mount = state.MountOf(device)) {
    out += device.bsdName + " is already mounted at " + mount->mountPoint + "\n";
    return;
  }
  std::vector<std::string> types = kernelTypes(device.fsType);
  if (types.empty()) {
    out += device.bsdName + " holds no file system that can be mounted; nothing done\n";
    return;
  }
  // This stands before the first step that touches the machine, yet after the type check, so a
  // fixture also reports disks that hold nothing to mount.
  if (state.fixture) {
    out += device.bsdName + " would be mounted read-only (test fixture: nothing mounted)\n";
    return;
  }
  if (!MakeFolders(mediaFolder, 0755)) {
    err += "disktool: cannot create " + mediaFolder + ": " + std::strerror(errno) + "\n";
    return;
  }
  // Everything from here on goes through descriptors of the folders, never
  // by path again: a link or another folder put in place of the one made
  // cannot redirect the mount.
  const int parent = open(mediaFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const std::string name = parent >= 0 ? makeFolderIn(parent, folderName(device)) : std::string();
  if (name.empty()) {
    err += "disktool: cannot create a folder for " + device.bsdName + ": " + std::strerror(errno) + "\n";
    if (parent >= 0) close(parent);
    return;
  }
  const std::string target = WithSlash(mediaFolder) + name;
  // O_NOFOLLOW together with O_DIRECTORY makes the open fail if a link has taken the folder's
  // place since it was made.
  const int folder = openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  struct stat made {};
  // The facts come from the open descriptor, not from the path, so they describe the very folder
  // that will be mounted on. A folder owned by another user is refused.
  if (folder < 0 || fstat(folder, &made) != 0 || !S_ISDIR(made.st_mode) || made.st_uid != geteuid()) {
    err += "disktool: " + target + " is not a folder of ours; " + device.bsdName + " not mounted\n";
    if (folder >= 0) close(folder);
    close(parent);
    return;
  }
  if (BeforeMount()) BeforeMount()(target);
  // The kernel takes this link for the very folder the descriptor holds.
  const std::string held = "/proc/self/fd/" + std::to_string(folder);
  // Besides being read-only, the mount ignores set-user-ID bits and device nodes and runs no
  // programs from the disk.
  const unsigned long flags = MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;
  std::string reason;
  bool mounted = false;
  for (const std::string& type : types) {
    // Read-only alone still lets a journaled file system replay its journal onto the disk.
    const char* data = nullptr;
    if (type == "ext3" || type == "ext4") data = "noload";
    if (type == "xfs") data = "norecovery";
    if (::mount(device.node.c_str(), held.c_str(), type.c_str(), flags, data) == 0) {
      mounted = true;
      break;
    }
    // Copied at once because the clean-up calls below may change errno. After several types, the
    // reason of the last one is reported.
    reason = std::strerror(errno);
  }
  close(folder);
  if (mounted) {
    out += device.bsdName + " mounted read-only at " + target + "\n";
  } else {
    // This removes an empty folder only, so anything put there meanwhile stays.
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    out += device.bsdName + " was not mounted (" + device.fsType + ": " + reason + "); nothing done\n";
  }
  close(parent);
}

}  // namespace

void SetBeforeMountHook(std::function<void(const std::string& folder)> hook) { BeforeMount() = std::move(hook); }

std::string RemovableMediaFolder() {
  std::string settings;
  // A variable that is set but empty counts as unset, here and for the resources folder.
  if (const char* file = std::getenv("LQ_SETTINGS_FILE"); file && *file) {
    settings = file;
  } else if (const char* resources = std::getenv("LQ_RESOURCES_DIR"); resources && *resources) {
    settings = WithSlash(resources) + "settings.ini";
  } else {
    // A program at /opt/x/bin/tool reads /opt/x/bin/../Resources/settings.ini.
    std::string exe = ReadLink("/proc/self/exe");
    settings = exe.substr(0, exe.rfind('/')) + "/../Resources/settings.ini";
  }
  std::string folder = settingFromFile(settings, "RemovableMediaFolder");
  if (!folder.empty()) return folder;
  // A user ID without an account entry yields no record; its number then serves as the folder
  // name.
  const passwd* user = getpwuid(getuid());
  std::string name = user && user->pw_name ? user->pw_name : std::to_string(getuid());
  return (FileExists("/run/media") ? "/run/media/" : "/media/") + name;
}

// The status is 1 when the name finds no device; what happens to the single mounts shows in the
// text, not in the status.
int MountReadOnly(const HostState& state, const std::string& bsdName, const std::string& mediaFolder, std::string& out,
                  std::string& err) {
  const Device* device = state.Find(bsdName);
  if (!device) {
    err += "disktool: " + bsdName + ": no such disk; nothing mounted\n";
    return 1;
  }
  std::vector<const Device*> targets;
  // A disk with partitions is mounted through them, leaving out those that merely contain others.
  // With s1, a container s2 and s5 inside it, s1 and s5 are mounted.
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
