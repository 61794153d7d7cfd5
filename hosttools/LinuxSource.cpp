/*
 * Builds a HostState from what a running Linux system tells about its block devices. LoadFromLinux
 * goes through the namespace entries in order, takes sizes and drive facts from sysfs, and lets
 * describeContents add partition and file system facts from libblkid or the udev database. A
 * partition takes its block size and drive facts from its disk, so the disk has to be stored
 * first. Table types, the matching of mounts to devices and the file system type taken from a
 * mount follow in passes over the finished list. ProbeInto uses the same probing for a single
 * path, without sysfs or udev.
 */
#include "hosttools/LinuxSource.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/Text.h"
#include "hosttools/Namespace.h"
#include "hosttools/Text.h"

namespace hosttools {

namespace {

// The udev database entry of a device ("E:KEY=value" lines), when udev runs.
std::map<std::string, std::string> udevProperties(const std::string& udevData, unsigned major, unsigned minor) {
  std::map<std::string, std::string> properties;
  // The entry is named after the device number: major 8, minor 1 is read from "b8:1" in the udev
  // data folder.
  std::string content = ReadFile(WithSlash(udevData) + "b" + std::to_string(major) + ":" + std::to_string(minor));
  for (std::string_view line : base::Split(content, '\n')) {
    if (!base::StartsWith(line, "E:")) continue;
    // The first equals sign ends the key, so a value may contain more of them. In
    // "E:ID_FS_TYPE=ext4" it stands at index 12, the key is the 10 characters from index 2, and
    // the value is "ext4".
    size_t equals = line.find('=');
    if (equals != std::string_view::npos) properties[std::string(line.substr(2, equals - 2))] = line.substr(equals + 1);
  }
  return properties;
}

std::string udevText(const std::map<std::string, std::string>& properties, const std::string& key) {
  auto found = properties.find(key);
  if (found == properties.end()) return {};
  std::string text = found->second;
  // udev writes blanks in such names as underscores, so they are turned back. An underscore that
  // belongs to the name becomes a blank too.
  for (char& c : text)
    if (c == '_') c = ' ';
  return Printable(text);
}

std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath fails for a path that does not exist. The path then comes back as given, so callers
  // always have text to search or compare.
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void parseDev(std::string_view text, unsigned* major, unsigned* minor) {
  std::vector<std::string_view> parts = base::Split(text, ':');
  // Text such as "8:1" sets both numbers. Without exactly two parts, as for an empty attribute,
  // the caller's values stay untouched, while a part that is no number becomes 0.
  if (parts.size() != 2) return;
  *major = static_cast<unsigned>(base::ParseU64(parts[0]).value_or(0));
  *minor = static_cast<unsigned>(base::ParseU64(parts[1]).value_or(0));
}

// SCSI unit serial number page: four header bytes, then the text.
std::string vpdSerial(const std::string& path) {
  std::string page = ReadFile(path);
  // A page of four bytes or fewer has no text after its header. The early return also keeps substr
  // within the page.
  if (page.size() <= 4) return {};
  return Printable(page.substr(4));
}

struct Probe {
  std::map<std::string, std::string> values;
  // Tells that probing ran to its end, not that something was found: a blank disk gives true with
  // no values. describeContents turns to the backing file only when this is false.
  bool ok = false;
};

// Where a device's bytes can be read besides its node: the image file of a
// loop device, from the loop's offset (plus the partition's start).
struct Backing {
  std::string file;
  // In bytes from the start of the file. A size of 0 lets libblkid go on to the end.
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Probes the file or device at path; a region of it when size is given.
Probe probeNode(const std::string& path, uint64_t offset = 0, uint64_t size = 0) {
  Probe result;
  // Never waits on a pipe or a device that blocks: only files and block devices are read.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return result;
  struct stat status;
  // The type is checked on the open descriptor rather than on the path, so the check holds for the
  // very file that is read.
  if (fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
    close(fd);
    return result;
  }
  blkid_probe probe = blkid_new_probe();
  if (!probe ||
      blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(offset), static_cast<blkid_loff_t>(size)) != 0) {
    // The descriptor was opened here and stays ours: freeing the probe does not close it, so each
    // way out after the open closes it as well.
    if (probe) blkid_free_probe(probe);
    close(fd);
    return result;
  }
  blkid_probe_enable_superblocks(probe, 1);
  // These flags decide which values exist afterwards. The TYPE, LABEL, UUID and VERSION keys that
  // describeContents asks for need the matching flag here, and the PART_ENTRY keys need the
  // partition details below.
  blkid_probe_set_superblocks_flags(probe,
                                    BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_VERSION);
  blkid_probe_enable_partitions(probe, 1);
  blkid_probe_set_partitions_flags(probe, BLKID_PARTS_ENTRY_DETAILS);
  // The result is 0 when something was found, 1 when nothing was, and negative for an error or for
  // contradicting signatures. The negative cases leave ok false and the values empty.
  if (blkid_do_safeprobe(probe) >= 0) {
    result.ok = true;
    int count = blkid_probe_numof_values(probe);
    for (int i = 0; i < count; ++i) {
      const char* name = nullptr;
      const char* data = nullptr;
      size_t length = 0;
      // The length may count a closing zero byte, which must not end up in the string: "ext4"
      // reported with length 5 is stored as 4 characters.
      if (blkid_probe_get_value(probe, i, &name, &data, &length) == 0 && name && data)
        result.values[name] = std::string(data, length > 0 && data[length - 1] == '\0' ? length - 1 : length);
    }
  }
  blkid_free_probe(probe);
  close(fd);
  return result;
}

std::string value(const std::map<std::string, std::string>& values, const std::string& key) {
  auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

// Fills what the device holds: libblkid when the node can be read, else the
// image file behind a loop device (an ordinary user may not open the disk
// but may read the image), and the udev database for what is still missing.
void describeContents(Device& device, const std::string& node, const std::map<std::string, std::string>& udev,
                      bool probe, const Backing& backing = Backing()) {
  Probe probed = probe ? probeNode(node) : Probe();
  // The image is tried only when the node itself could not be probed. The offset and size limit
  // the probe to the bytes the device shows, so a partition's file system is looked for at its own
  // start within the image.
  if (probe && !probed.ok && !backing.file.empty()) probed = probeNode(backing.file, backing.offset, backing.size);
  // Each key is decided on its own: a non-empty probed value wins, else udev's is taken. One
  // device may thus be described from both sources, and what neither knows stays empty.
  auto pick = [&](const std::string& blkidKey, const std::string& udevKey) {
    std::string found = probed.ok ? value(probed.values, blkidKey) : std::string();
    if (found.empty()) found = value(udev, udevKey);
    return Printable(found);
  };
  if (device.whole()) device.tableType = pick("PTTYPE", "ID_PART_TABLE_TYPE");
  if (!device.whole()) {
    std::string scheme = pick("PART_ENTRY_SCHEME", "ID_PART_ENTRY_SCHEME");
    device.partType = pick("PART_ENTRY_TYPE", "ID_PART_ENTRY_TYPE");
    // The scheme decides how the type is to be read: a GUID for gpt, a number for dos. GUIDs are
    // brought to upper case so that later comparisons see one spelling.
    if (scheme == "gpt") {
      device.partType = ToUpper(device.partType);
      device.partUuid = ToUpper(pick("PART_ENTRY_UUID", "ID_PART_ENTRY_UUID"));
      device.partName = pick("PART_ENTRY_NAME", "ID_PART_ENTRY_NAME");
    } else if (scheme == "dos") {
      // The hexadecimal text becomes a number and is written back with at least two digits, so
      // "0xc" turns into "0x0c". Types 0x05, 0x0f and 0x85 are extended partitions, which hold
      // logical partitions instead of a file system. Empty text gives "0x00".
      unsigned type = static_cast<unsigned>(std::strtoul(device.partType.c_str(), nullptr, 16));
      device.container = type == 0x05 || type == 0x0f || type == 0x85;
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", type);
      device.partType = hex;
    }
    // Only a stopgap from the partition's own entry. LoadFromLinux later puts the disk's table
    // type in its place where that is known.
    if (device.tableType.empty()) device.tableType = scheme;
  }
  device.fsType = pick("TYPE", "ID_FS_TYPE");
  device.fsVersion = pick("VERSION", "ID_FS_VERSION");
  device.fsLabel = pick("LABEL", "ID_FS_LABEL");
  device.fsUuid = pick("UUID", "ID_FS_UUID");
}

// Gives a name when sysfs, udev and a backing file gave none. Most kinds are known by the prefix
// of the kernel name. Virtio is instead looked for in the resolved sysfs path, and "Disk" remains
// for the rest, so the result is not empty for them.
std::string defaultModel(const std::string& kernelName, const std::string& sysPath, const std::string& folder,
                         bool readOnly) {
  if (base::StartsWith(kernelName, "loop")) return readOnly ? "Apple UDIF read-only" : "Apple UDIF read-write";
  if (base::StartsWith(kernelName, "zram")) return "Compressed RAM Disk";
  if (base::StartsWith(kernelName, "ram")) return "RAM Disk";
  if (base::StartsWith(kernelName, "dm-")) return Printable("Mapped Volume " + ReadAttribute(folder + "dm/name"));
  if (base::StartsWith(kernelName, "md")) return Printable("RAID Volume " + kernelName);
  if (base::StartsWith(kernelName, "nbd")) return "Network Block Device";
  if (sysPath.find("/virtio") != std::string::npos) return "Virtual Disk";
  return "Disk";
}

// A loop device is known to a person by the file it shows.
std::string backingFileName(const std::string& folder) {
  // An image at "/data/disk.img" is named "disk.img". For a device without this attribute the
  // result is empty, and describeDrive goes on to defaultModel.
  std::string path = ReadAttribute(folder + "loop/backing_file");
  return path.empty() ? std::string() : Printable(BaseName(path));
}

// Facts of the drive behind a whole disk.
void describeDrive(Device& device, const std::string& folder, const std::map<std::string, std::string>& udev) {
  // The class folder's entry is a link whose own path names no bus. Only the resolved path has
  // parts such as "/ata" or "/usb", which the tests below search for. The caller must have set
  // kernelName, node, size and writable before.
  std::string sysPath = canonical(folder);
  const std::string& name = device.kernelName;
  device.removable = ReadNumber(folder + "removable") != 0;
  device.ataTransport = sysPath.find("/ata") != std::string::npos;
  // Device type 5 is the SCSI code for CD and DVD drives, which catches optical drives not named
  // "sr".
  bool optical = base::StartsWith(name, "sr") || ReadAttribute(folder + "device/type") == "5";
  if (optical) {
    device.attachment = Attachment::Optical;
    // The medium is judged by its size alone: from 1 GiB up it counts as a DVD, below that as a
    // CD.
    device.opticalIcon = device.size >= (1ull << 30) ? "DVD.icns" : "CD.icns";
  } else if (base::StartsWith(name, "loop")) {
    device.attachment = Attachment::DiskImage;
  } else if (device.removable || base::StartsWith(name, "mmcblk")) {
    device.attachment = Attachment::Removable;
    device.removable = true;
  } else if (sysPath.find("/usb") != std::string::npos || sysPath.find("/firewire") != std::string::npos ||
             sysPath.find("/thunderbolt") != std::string::npos || base::StartsWith(name, "nbd")) {
    device.attachment = Attachment::External;
  }

  device.model = Printable(ReadAttribute(folder + "device/model"));
  // From here each source is asked only while the model is still empty, so the order of these
  // lines is their order of preference.
  if (device.model.empty()) device.model = udevText(udev, "ID_MODEL");
  if (device.model.empty()) device.model = backingFileName(folder);
  if (device.model.empty()) device.model = defaultModel(name, sysPath, folder, !device.writable);
  // Two drives of one model, or two images, differ by the node the kernel gave them.
  device.model += " (" + device.node + ")";

  // The first source with a non-empty serial wins: the two sysfs attributes, then the raw SCSI
  // page, then udev.
  for (const std::string& path : {folder + "serial", folder + "device/serial"}) {
    if (device.serial.empty()) device.serial = Printable(ReadAttribute(path));
  }
  if (device.serial.empty()) device.serial = vpdSerial(folder + "device/vpd_pg80");
  if (device.serial.empty()) device.serial = udevText(udev, "ID_SERIAL_SHORT");
  device.revision = Printable(ReadAttribute(folder + "device/rev"));
  if (device.revision.empty()) device.revision = Printable(ReadAttribute(folder + "device/firmware_rev"));
}

}  // namespace

void ProbeInto(Device& device, const std::string& path) {
  Device probed;
  // whole() decides which keys describeContents reads, so the partition number has to be copied
  // before probing. The results go into a separate Device because describeContents overwrites its
  // fields, and values already set in the caller's device must survive.
  probed.partition = device.partition;
  describeContents(probed, path, {}, true);
  auto fill = [](std::string& field, const std::string& found) {
    if (field.empty()) field = found;
  };
  fill(device.tableType, probed.tableType);
  fill(device.partType, probed.partType);
  fill(device.partUuid, probed.partUuid);
  fill(device.partName, probed.partName);
  fill(device.fsType, probed.fsType);
  fill(device.fsVersion, probed.fsVersion);
  fill(device.fsLabel, probed.fsLabel);
  fill(device.fsUuid, probed.fsUuid);
}

// Variants of one kind share a name, such as 0x04, 0x06 and 0x0e. A type without a name is
// returned as its number with upper-case digits, so 0xa5 gives "0xA5".
std::string MbrTypeName(unsigned type) {
  switch (type) {
    case 0x01:
      return "DOS_FAT_12";
    case 0x04:
    case 0x06:
    case 0x0e:
      return "DOS_FAT_16";
    case 0x0b:
    case 0x0c:
      return "DOS_FAT_32";
    case 0x05:
    case 0x0f:
    case 0x85:
      return "DOS_Extended";
    case 0x07:
      return "Windows_NTFS";
    case 0x82:
      return "Linux_Swap";
    case 0x83:
      return "Linux";
    case 0x8e:
      return "Linux_LVM";
    case 0xa8:
      return "Apple_UFS";
    case 0xab:
      return "Apple_Boot";
    case 0xaf:
      return "Apple_HFS";
    case 0xee:
      return "GUID_Protective";
    case 0xef:
      return "EFI";
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", type);
      return hex;
    }
  }
}

std::vector<Mount> ReadMountInfo(const std::string& path) {
  auto decode = [](std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      // mountinfo writes blanks and similar characters as a backslash with three octal digits:
      // "my\040disk" becomes "my disk", since octal 40 is 32. A backslash without three octal
      // digits after it is kept as it is.
      if (text[i] == '\\' && i + 3 < text.size()) {
        std::string octal(text.substr(i + 1, 3));
        if (octal.size() == 3 && octal.find_first_not_of("01234567") == std::string::npos) {
          out += static_cast<char>(std::strtol(octal.c_str(), nullptr, 8));
          // Skips the three digits; the loop's own step then passes the backslash.
          i += 3;
          continue;
        }
      }
      out += text[i];
    }
    return out;
  };
  std::vector<Mount> mounts;
  const std::string content = ReadFile(path);
  for (std::string_view line : base::Split(content, '\n')) {
    std::vector<std::string_view> fields = base::Split(line, ' ');
    size_t dash = 0;
    // Six fixed fields come first, then any number of optional ones, then a lone dash. In "36 35
    // 8:1 / /mnt rw shared:1 - ext4 /dev/sda1 rw" the dash is field 7, with the type and the
    // source right after it.
    for (size_t i = 6; i < fields.size(); ++i)
      if (fields[i] == "-") {
        dash = i;
        break;
      }
    // Six fields, the dash and three more make ten, the shortest complete line. The blank piece
    // after the last newline is dropped here too.
    if (fields.size() < 10 || dash == 0 || dash + 2 >= fields.size()) continue;
    Mount mount;
    parseDev(fields[2], &mount.major, &mount.minor);
    mount.mountPoint = decode(fields[4]);
    mount.fsType = fields[dash + 1];
    mount.source = decode(fields[dash + 2]);
    // Field 5 holds the options of this mount. Those of the file system itself, in the last field,
    // are not taken over.
    for (std::string_view option : base::Split(fields[5], ',')) mount.options.emplace_back(option);
    mounts.push_back(mount);
  }
  return mounts;
}

HostState LoadFromLinux(const std::string& deviceDirectory, const LinuxRoots& roots) {
  HostState state;
  state.deviceDirectory = WithSlash(deviceDirectory);
  std::vector<NamespaceEntry> entries = ReadNamespace(deviceDirectory);
  if (entries.empty()) entries = FreshNamespace(roots.sysRoot, roots.devRoot);

  // An index is kept rather than a pointer, because adding devices may move the vector's storage.
  std::map<int, size_t> disks;      // unit → index of its whole disk
  std::map<int, Backing> backings;  // unit → the image file behind a loop device
  std::string classFolder = WithSlash(roots.sysRoot) + "class/block/";
  // Both ways of getting the entries sort them by unit and then partition, with 0 for the whole
  // disk. A disk therefore comes before its partitions, which the lookup in disks relies on.
  for (const NamespaceEntry& entry : entries) {
    Device device;
    device.bsdName = entry.bsdName;
    device.unit = entry.unit;
    device.partition = entry.partition;
    device.node = entry.target;
    device.kernelName = BaseName(entry.target);
    std::string folder = classFolder + device.kernelName + "/";
    if (!FileExists(folder + "size")) continue;  // gone since the folder was last brought in step
    // sysfs counts size and start in units of 512 bytes whatever the disk's block size is: 2048
    // means 1048576 bytes.
    device.size = ReadNumber(folder + "size") * 512;
    if (device.size == 0) continue;
    device.writable = ReadNumber(folder + "ro") == 0;
    parseDev(ReadAttribute(folder + "dev"), &device.major, &device.minor);
    auto udev = udevProperties(roots.udevData, device.major, device.minor);

    Backing backing;
    if (device.whole()) {
      device.blockSize = static_cast<uint32_t>(ReadNumber(folder + "queue/logical_block_size"));
      if (device.blockSize == 0) device.blockSize = 512;
      // Must follow the lines that set size, writable and node, as the icon, the default model and
      // the model's suffix are made from them.
      describeDrive(device, folder, udev);
      backing.file = ReadAttribute(folder + "loop/backing_file");
      backing.offset = ReadNumber(folder + "loop/offset");
      backing.size = device.size;
      // Stored for disks without an image as well. Their file name is empty, which keeps
      // describeContents from trying it.
      backings[device.unit] = backing;
    } else {
      auto disk = disks.find(device.unit);
      if (disk == disks.end()) continue;  // a partition whose disk is not in the namespace
      const Device parent = state.devices[disk->second];
      device.blockSize = parent.blockSize;
      device.base = ReadNumber(folder + "start") * 512;
      device.writable = device.writable && parent.writable;
      device.TakeDriveFactsFrom(parent);
      backing = backings[device.unit];
      // The image is addressed from its own start, so the loop's offset and the partition's start
      // add up: 4096 plus 1048576 gives 1052672.
      backing.offset += device.base;
      backing.size = device.size;
    }
    // With probeUnit 2, only disk 2 and its partitions are opened. The other devices still appear,
    // described from sysfs and udev.
    const bool probe = roots.probe && (roots.probeUnit < 0 || roots.probeUnit == device.unit);
    describeContents(device, entry.target, udev, probe, backing);
    // Detached while it was read (loop devices come and go at any time):
    // what was read belongs to no device now.
    if (probe && ReadNumber(folder + "size") == 0) continue;
    state.devices.push_back(device);
    // Recorded only once the disk is really in the list, so partitions of a disk skipped above are
    // skipped as well.
    if (device.whole()) disks[device.unit] = state.devices.size() - 1;
  }
  // Partitions carry their disk's table type for the partition type names.
  for (Device& device : state.devices) {
    if (device.whole()) continue;
    if (const Device* disk = state.WholeDiskOf(device); disk && !disk->tableType.empty())
      device.tableType = disk->tableType;
  }

  state.mounts = ReadMountInfo(roots.mountInfo);
  for (Mount& mount : state.mounts) {
    for (const Device& device : state.devices) {
      // Major 0 marks file systems without a block device number of their own, and also stands for
      // a number that could not be parsed. Neither may match by number.
      bool sameNumber = mount.major != 0 && mount.major == device.major && mount.minor == device.minor;
      // Resolving the source catches links, as when "/dev/mapper/data" leads to "/dev/dm-0". It
      // also helps file systems such as btrfs, whose mounts carry major 0.
      bool sameNode = base::StartsWith(mount.source, "/dev/") && BaseName(canonical(mount.source)) == device.kernelName;
      if (sameNumber || sameNode) {
        mount.bsdName = device.bsdName;
        break;
      }
    }
  }
  // A file system the kernel knows by its mount, where probing could not read the device.
  for (Device& device : state.devices)
    if (device.fsType.empty())
      if (const Mount* mount = state.MountOf(device)) device.fsType = mount->fsType;
  return state;
}

}  // namespace hosttools
