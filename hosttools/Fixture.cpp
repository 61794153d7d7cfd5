/*
 * Turns a fixture folder into a HostState, writes such folders and logs tool calls in them.
 * LoadFromFixture walks the sections of devices.ini once, making a Device of each usable one and a
 * Mount where a mount point is given. A partition starts from its disk's values, then the image is
 * probed, then explicit content keys override both, so a disk's section has to come before those
 * of its partitions. FixtureWriter gathers devices through Add and touches the disk only in Write,
 * which keeps the order of the Add calls; its callers must add disks first too.
 */
#include "hosttools/Fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "base/Text.h"
#include "hosttools/LinuxSource.h"
#include "hosttools/Text.h"

namespace hosttools {

namespace {

using Section = std::map<std::string, std::string>;

// Sections stay in file order, and a repeated name makes a second entry. Keys are lowercased and
// the last of a repeated key wins. A line is split at its first '=', so values may contain more of
// them; lines without one, or ahead of the first section, are dropped.
std::vector<std::pair<std::string, Section>> readIni(const std::string& path) {
  std::vector<std::pair<std::string, Section>> sections;
  const std::string content = ReadFile(path);
  for (std::string_view raw : base::Split(content, '\n')) {
    const std::string_view line = base::Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      sections.emplace_back(base::Trim(line.substr(1, line.size() - 2)), Section());
    } else if (!sections.empty()) {
      size_t equals = line.find('=');
      if (equals != std::string_view::npos)
        sections.back().second[ToLower(std::string(base::Trim(line.substr(0, equals))))] =
            base::Trim(line.substr(equals + 1));
    }
  }
  return sections;
}

std::string get(const Section& section, const std::string& key) {
  auto found = section.find(key);
  return found == section.end() ? std::string() : found->second;
}

bool yes(const std::string& text) {
  std::string lower = ToLower(text);
  return lower == "yes" || lower == "true" || lower == "1";
}

// Decimal only, stopping at the first character that is no digit: "512k" gives 512, "0x200" and an
// empty text give 0.
uint64_t number(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 10); }

// Names are compared without regard to case, but opticalIcon keeps the spelling of the fixture. A
// name that matches none of the known ones makes the drive External.
void applyIcon(Device& device, const std::string& icon) {
  std::string lower = ToLower(icon);
  if (lower.empty() || lower == "internal.icns") {
    device.attachment = Attachment::Internal;
  } else if (lower == "removable.icns") {
    device.attachment = Attachment::Removable;
    device.removable = true;
  } else if (base::StartsWith(lower, "cd") || base::StartsWith(lower, "dvd")) {
    device.attachment = Attachment::Optical;
    device.opticalIcon = icon;
  } else {
    device.attachment = Attachment::External;
  }
}

}  // namespace

HostState LoadFromFixture(const std::string& fixtureFolder, const std::string& deviceDirectory) {
  HostState state;
  state.fixture = true;
  state.deviceDirectory = WithSlash(deviceDirectory);
  std::string folder = WithSlash(fixtureFolder);
  std::map<int, Device> disks;
  // Named members rather than a structured binding: clang before 16 cannot
  // capture a binding in the lambda below.
  for (const auto& entry : readIni(folder + "devices.ini")) {
    const std::string& name = entry.first;
    const auto& section = entry.second;
    Device device;
    if (!ParseBsdName(name, &device.unit, &device.partition)) continue;
    device.bsdName = name;
    if (!device.whole()) {
      auto disk = disks.find(device.unit);
      // A partition is dropped if its disk has not been stored yet, be it absent, listed later or
      // left out for its size of 0.
      if (disk == disks.end()) continue;
      const Device& parent = disk->second;
      device.TakeDriveFactsFrom(parent);
      device.blockSize = parent.blockSize;
      device.writable = parent.writable;
      // The partition needs its own copy: the dos test further down reads it to decide whether
      // partType is an MBR type byte.
      device.tableType = parent.tableType;
    }
    std::string image = get(section, "image");
    if (!image.empty() && image[0] != '/') image = folder + image;
    device.node = image.empty() ? state.deviceDirectory + name : image;
    struct stat info {};
    if (!image.empty() && stat(image.c_str(), &info) == 0) device.size = static_cast<uint64_t>(info.st_size);
    // An explicit size replaces that of the image file, so size=0 leaves the device out even when
    // its image has data.
    if (section.count("size")) device.size = number(get(section, "size"));
    if (device.size == 0) continue;  // like an empty drive: left out
    if (section.count("blocksize")) device.blockSize = static_cast<uint32_t>(number(get(section, "blocksize")));
    if (section.count("writable")) device.writable = yes(get(section, "writable"));
    device.base = number(get(section, "base"));
    if (device.whole()) {
      applyIcon(device, get(section, "icon"));
      // The key can only switch the flag on; removable=no does not undo what Removable.icns has
      // set. A disk image likewise overrides the attachment chosen by the icon.
      if (yes(get(section, "removable"))) device.removable = true;
      if (yes(get(section, "diskimage"))) device.attachment = Attachment::DiskImage;
      device.ataTransport = yes(get(section, "ata"));
      device.model = get(section, "model");
      if (device.model.empty())
        device.model = device.attachment == Attachment::DiskImage ? "Apple UDIF read-write" : "Fixture Disk";
      device.serial = get(section, "serial");
      device.revision = get(section, "revision");
    }
    if (!image.empty()) ProbeInto(device, image);
    // Only keys that are present touch a field, so this has to follow the probe. A key with an
    // empty value still counts: "label=" clears a label found in the image.
    auto set = [&](const char* key, std::string& field) {
      if (section.count(key)) field = get(section, key);
    };
    if (device.whole()) set("table", device.tableType);
    set("type", device.partType);
    set("partuuid", device.partUuid);
    set("partname", device.partName);
    set("fs", device.fsType);
    set("fsversion", device.fsVersion);
    set("label", device.fsLabel);
    set("uuid", device.fsUuid);
    if (section.count("encoding")) device.encoding = std::atoi(get(section, "encoding").c_str());
    if (device.tableType == "dos" && !device.whole()) {
      // Read as hexadecimal with or without the prefix: "0x0f" and "f" both give 15 and mark a
      // container, "0x0c" gives 12 and does not.
      unsigned type = static_cast<unsigned>(std::strtoul(device.partType.c_str(), nullptr, 16));
      device.container = type == 0x05 || type == 0x0f || type == 0x85;
    }
    state.devices.push_back(device);
    // Stored only once complete, since later partitions copy from this entry, probed table type
    // included.
    if (device.whole()) disks[device.unit] = device;

    if (std::string point = get(section, "mount"); !point.empty()) {
      Mount mount;
      mount.source = state.deviceDirectory + name;
      mount.mountPoint = point;
      mount.fsType = section.count("mountfs") ? get(section, "mountfs") : device.fsType;
      std::string options = get(section, "mountoptions");
      if (options.empty()) options = device.writable ? "rw" : "ro";
      for (std::string_view option : base::Split(options, ',')) mount.options.emplace_back(option);
      mount.bsdName = name;
      if (section.count("total")) mount.totalBytes = number(get(section, "total"));
      if (section.count("used")) mount.usedBytes = number(get(section, "used"));
      if (section.count("available")) mount.availableBytes = number(get(section, "available"));
      state.mounts.push_back(mount);
    }
  }
  // Disks in unit order, each followed by its partitions, as the namespace lists them.
  std::stable_sort(state.devices.begin(), state.devices.end(), [](const Device& a, const Device& b) {
    // A whole disk has partition 0 and so sorts ahead of its partitions. Numbers are compared, not
    // names: disk2, disk2s1, disk2s10, disk10. Mounts keep the order of the file.
    return a.unit != b.unit ? a.unit < b.unit : a.partition < b.partition;
  });
  return state;
}

void RecordFixtureCall(const std::string& fixtureFolder, const std::string& tool,
                       const std::vector<std::string>& arguments) {
  std::ofstream log(WithSlash(fixtureFolder) + "calls.log", std::ios::app);
  log << tool;
  for (const std::string& argument : arguments) log << ' ' << argument;
  log << '\n';
}

FixtureWriter::FixtureWriter(std::string folder) : folder_(WithSlash(std::move(folder))) {}

FixtureWriter& FixtureWriter::Add(const std::string& bsdName, FixtureKeys keys) {
  devices_.emplace_back(bsdName, std::move(keys));
  return *this;
}

bool FixtureWriter::Write() const {
  // The result is ignored because the folder may exist already; if it could not be made, opening
  // devices.ini fails below. Only the last path component is created, so the parent must exist.
  mkdir(folder_.c_str(), 0700);
  std::string dev = DeviceDirectory();
  mkdir(dev.c_str(), 0700);
  std::ofstream ini(folder_ + "devices.ini", std::ios::trunc);
  if (!ini) return false;
  for (const auto& [name, keys] : devices_) {
    ini << "[" << name << "]\n";
    std::string image;
    bool empty = false;
    for (const auto& [key, value] : keys) {
      ini << key << "=" << value << "\n";
      if (key == "image") image = value.empty() || value[0] == '/' ? value : folder_ + value;
      if (key == "size") empty = value == "0";
    }
    ini << "\n";
    if (empty) continue;  // the namespace leaves out devices of size 0
    // Each device gets two entries, disk2 and rdisk2, leading to the same image.
    for (const std::string& entry : {name, "r" + name}) {
      std::string path = dev + entry;
      // The old entry must go first: symlink fails on an existing name, and opening a leftover
      // link for truncation would empty the image it points to.
      unlink(path.c_str());
      if (!image.empty()) {
        if (symlink(image.c_str(), path.c_str()) != 0) return false;
      } else {
        std::ofstream(path, std::ios::trunc);
      }
    }
  }
  return static_cast<bool>(ini);
}

}  // namespace hosttools
