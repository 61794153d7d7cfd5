#include "platform/DiskIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace DiskIdentity {

namespace {

// Deeper than any real stack (a partition of a loop file on an LVM volume
// on a RAID of partitions); a loop through a device's own file ends here.
constexpr int kDepthLimit = 16;

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<DeviceNumber> ParseDeviceNumber(const std::string& text) {
  unsigned major = 0, minor = 0;
  char colon = 0;
  std::istringstream in(text);
  if (!(in >> major >> colon >> minor) || colon != ':') return std::nullopt;
  return DeviceNumber{major, minor};
}

std::string Name(DeviceNumber device) { return std::to_string(device.major) + ":" + std::to_string(device.minor); }

// mountinfo writes blanks, tabs, newlines and backslashes as octal escapes.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The file behind a loop device's sysfs folder ("" for any other device),
// without the note the kernel adds once the file has been deleted.
std::string BackingFile(const std::string& folder) {
  std::string backing = ReadFirstLine(folder + "/loop/backing_file");
  const std::string deleted = " (deleted)";
  if (backing.ends_with(deleted)) backing.resize(backing.size() - deleted.size());
  return backing;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

Sources SystemSources() {
  Sources sources;
  sources.fileSystemOf = [](const std::string& path) -> std::optional<DeviceNumber> {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return DeviceNumber{major(info.st_dev), minor(info.st_dev)};
  };
  sources.blockDeviceOf = [](const std::string& path) -> std::optional<DeviceNumber> {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
    return DeviceNumber{major(info.st_rdev), minor(info.st_rdev)};
  };
  return sources;
}

Resolver::Resolver(Sources sources) : sources_(std::move(sources)) {
  const Sources system = SystemSources();
  if (!sources_.fileSystemOf) sources_.fileSystemOf = system.fileSystemOf;
  if (!sources_.blockDeviceOf) sources_.blockDeviceOf = system.blockDeviceOf;
}

std::optional<std::set<DeviceNumber>> Resolver::DevicesUnderFolder(const std::string& folder) const {
  if (!sources_.fileSystemOf(folder)) return std::nullopt;
  std::set<DeviceNumber> found;
  FollowFolder(folder, 0, found);
  return found;
}

std::optional<std::set<DeviceNumber>> Resolver::DevicesOfDevice(const std::string& devicePath) const {
  const auto device = sources_.blockDeviceOf(devicePath);
  if (!device) return std::nullopt;
  std::set<DeviceNumber> found;
  Follow(*device, false, 0, found);
  return found;
}

void Resolver::FollowFolder(const std::string& path, int depth, std::set<DeviceNumber>& found) const {
  if (depth > kDepthLimit) return;
  const auto device = sources_.fileSystemOf(path);
  if (!device) return;
  // Major 0: an anonymous device (tmpfs, proc, a network share, but also
  // btrfs and overlay, which do write to disks).
  if (device->major == 0)
    FollowMount(*device, depth + 1, found);
  else
    Follow(*device, true, depth + 1, found);
}

void Resolver::Follow(DeviceNumber device, bool throughLoopFiles, int depth, std::set<DeviceNumber>& found) const {
  if (depth > kDepthLimit || !found.insert(device).second) return;
  const std::string folder = SysfsFolder(device);
  if (folder.empty()) return;  // the number itself is all we know
  std::error_code error;
  if (std::filesystem::exists(folder + "/partition", error)) {
    if (auto disk = DeviceOfSysfsFolder(std::filesystem::path(folder).parent_path().string()))
      Follow(*disk, throughLoopFiles, depth + 1, found);
  }
  for (const auto& member : std::filesystem::directory_iterator(folder + "/slaves", error)) {
    const std::string memberFolder = sources_.sysRoot + "/class/block/" + member.path().filename().string();
    if (auto number = DeviceOfSysfsFolder(memberFolder)) Follow(*number, throughLoopFiles, depth + 1, found);
  }
  if (throughLoopFiles) {
    const std::string backing = BackingFile(folder);
    if (!backing.empty()) FollowFolder(backing, depth + 1, found);
  }
}

std::optional<std::string> Resolver::LoopFileOf(const std::string& devicePath) const {
  const auto device = sources_.blockDeviceOf(devicePath);
  if (!device) return std::nullopt;
  std::string folder = SysfsFolder(*device);
  if (folder.empty()) return std::string();
  std::error_code error;
  if (std::filesystem::exists(folder + "/partition", error))
    folder = std::filesystem::path(folder).parent_path().string();
  return BackingFile(folder);
}

std::string Resolver::SysfsFolder(DeviceNumber device) const {
  std::error_code error;
  const auto folder = std::filesystem::canonical(sources_.sysRoot + "/dev/block/" + Name(device), error);
  return error ? std::string() : folder.string();
}

std::optional<DeviceNumber> Resolver::DeviceOfSysfsFolder(const std::string& folder) const {
  return ParseDeviceNumber(ReadFirstLine(folder + "/dev"));
}

void Resolver::FollowMount(DeviceNumber device, int depth, std::set<DeviceNumber>& found) const {
  if (depth > kDepthLimit) return;
  std::ifstream in(sources_.mountInfo);
  const std::string wanted = Name(device);
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mount-point options [optional fields] - type source super-options
    const std::vector<std::string> words = Words(line);
    if (words.size() < 3 || words[2] != wanted) continue;
    const auto dash = std::find(words.begin() + 3, words.end(), "-");
    if (dash == words.end() || words.end() - dash < 3) continue;
    const std::string source = Unescape(*(dash + 2));
    if (source.starts_with("/")) {
      if (auto block = sources_.blockDeviceOf(source)) Follow(*block, true, depth + 1, found);
    }
    if (words.end() - dash < 4) continue;
    std::istringstream options(*(dash + 3));
    for (std::string option; std::getline(options, option, ',');) {
      if (option.starts_with("upperdir=")) FollowFolder(Unescape(option.substr(9)), depth + 1, found);
    }
  }
}

Placement FolderPlacement(const String& folder, const String& devicePath, const Resolver& resolver) {
  const auto written = resolver.DevicesUnderFolder(folder.bytes());
  const auto read = resolver.DevicesOfDevice(devicePath.bytes());
  if (!written || !read) return Placement::Unknown;
  for (const DeviceNumber& device : *written)
    if (read->contains(device)) return Placement::SameDisk;
  return Placement::OtherDisk;
}

}  // namespace DiskIdentity
