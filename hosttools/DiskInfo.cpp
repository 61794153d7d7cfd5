/*
 * Renders one device of a HostState as text, either as a sheet of labelled facts or as a single
 * sentence about its text encoding. Both formatters need the state beside the device, because the
 * whole disk and the mount are looked up there through WholeDiskOf and MountOf. Neither prints or
 * changes anything: the caller gets a string that already ends in a newline.
 */
#include "hosttools/DiskInfo.h"

#include <cstdio>

#include "hosttools/Text.h"
#include "hosttools/Vocabulary.h"

namespace hosttools {

namespace {

std::string line(const std::string& label, const std::string& value) {
  std::string text = "   " + label + ":";
  if (value.empty()) return text + "\n";
  // Values start at offset 30, or one space after a longer label: "Whole" gives a prefix of 9
  // characters and gets 21 spaces. An empty value has returned before this, so its line carries no
  // padding.
  text.resize(std::max<size_t>(text.size() + 1, 30), ' ');
  return text + value + "\n";
}

std::string sizeText(uint64_t bytes) {
  static const char* units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Units are decimal and stop at PB: 500107862016 bytes are divided three times and read 500.1
  // GB.
  while (value >= 1000.0 && unit < 5) {
    value /= 1000.0;
    ++unit;
  }
  char text[96];
  // The last figure counts units of 512 bytes whatever the device's blockSize, rounded down: 1300
  // bytes give 2.
  std::snprintf(text, sizeof text, "%.1f %s (%llu Bytes) (exactly %llu 512-Byte-Units)", value, units[unit],
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(bytes / 512));
  return text;
}

std::string protocolOf(const Device& device) {
  switch (device.attachment) {
    case Attachment::DiskImage:
      return "Disk Image";
    case Attachment::Optical:
      return "ATAPI";
    case Attachment::External:
      return "USB";
    case Attachment::Removable:
      return "Secure Digital";
    case Attachment::Internal:
      return device.ataTransport ? "SATA" : "Internal";
  }
  return "Internal";
}

}  // namespace

std::string FormatDiskInfo(const HostState& state, const Device& device) {
  const Device* disk = state.WholeDiskOf(device);
  const Mount* mount = state.MountOf(device);
  bool hasFileSystem = !device.fsType.empty();
  std::string text;
  text += line("Device Identifier", device.bsdName);
  text += line("Device Node", state.deviceDirectory + device.bsdName);
  text += line("Whole", device.whole() ? "Yes" : "No");
  // A device whose whole disk is not in the state counts as its own whole.
  text += line("Part of Whole", disk ? disk->bsdName : device.bsdName);
  text += line("Device / Media Name", device.whole() ? device.model : MediaNameOf(device));
  text += "\n";
  text += line("Volume Name", hasFileSystem ? device.fsLabel : "Not applicable (no file system)");
  text += line("Mounted", mount ? "Yes" : "No");
  if (mount) text += line("Mount Point", mount->mountPoint);
  text += line("File System", FileSystemNameOf(device));
  text += "\n";
  text += line("Content (IOContent)", ContentOf(state, device));
  text += line("Protocol", protocolOf(device));
  if (!device.fsUuid.empty()) text += line("Volume UUID", device.fsUuid);
  if (!device.partUuid.empty()) text += line("Disk / Partition UUID", device.partUuid);
  text += "\n";
  text += line("Total Size", sizeText(device.size));
  text += line("Device Block Size", std::to_string(device.blockSize) + " Bytes");
  text += "\n";
  text += line("Read-Only Media", device.writable ? "No" : "Yes");
  text += line("Ejectable", device.attachment == Attachment::Internal ? "No" : "Yes");
  text += line("Removable Media", device.removable ? "Removable" : "Fixed");
  return text;
}

std::string FormatVolumeEncoding(const HostState& state, const Device& device) {
  const Mount* mount = state.MountOf(device);
  if (!mount) return device.bsdName + " is not mounted\n";
  std::optional<int> encoding = device.encoding;
  // An encoding already set wins, even 0, because the test asks whether the optional holds a
  // value.
  if (!encoding && (device.fsType == "hfsplus" || device.fsType == "hfs")) encoding = 0;  // Mac Roman
  if (!encoding) return "The volume on " + device.bsdName + " reports no text encoding\n";
  return "The volume encoding is " + std::to_string(*encoding) + "\n";
}

}  // namespace hosttools
