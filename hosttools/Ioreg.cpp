/*
 * Prints the devices of a HostState as a registry tree, gathered as a list of lines and joined at
 * the end. FormatIoreg makes two passes: one over all devices for the media objects, then one over
 * the whole disks for the driver objects that carry model and serial. In both, wanted applies the
 * caller's class and name filters, and appendObject writes the object and pads it to its fixed
 * height. Changing the number or order of properties therefore shifts what a reader finds at a
 * given distance from a line.
 */
#include "hosttools/Ioreg.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "hosttools/Text.h"
#include "hosttools/Vocabulary.h"

namespace hosttools {

namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += (c == '"') ? '\'' : c;  // a quote inside would end the value early
  return out + "\"";
}

std::string yesNo(bool value) { return value ? "Yes" : "No"; }

// Ids derive from the device's place, so they are the same on every run: kind 1, unit 2, partition
// 1 give 0x101002001. Kinds keep a disk's media, scheme and driver objects apart, and the masks
// hold unit and partition to three hex digits each.
std::string objectId(unsigned kind, int unit, int partition) {
  char id[32];
  std::snprintf(id, sizeof id, "0x1%02x%03x%03x", kind, unit & 0xfff, partition & 0xfff);
  return id;
}

// One object: its name line, its property block and filler lines up to
// height, the last of which may be a given tree line.
void appendObject(std::vector<std::string>& out, const std::string& indent, const std::string& name,
                  const std::string& className, const std::string& id, const Properties& properties, int height,
                  const std::string& lastLine = std::string()) {
  // Height is counted from here, not from the start of the output. Name line and braces take three
  // lines, so a whole disk with 17 properties uses 20 of its 30 and gets 10 fillers, or 9 and the
  // scheme line. Properties beyond the height are not cut; the object would just grow taller.
  size_t start = out.size();
  out.push_back(indent + "+-o " + name + "  <class " + className + ", id " + id +
                ", registered, matched, active, busy 0 (0 ms), retain 11>");
  out.push_back(indent + "| {");
  for (const auto& [key, value] : properties) out.push_back(indent + "|   " + quoted(key) + " = " + value);
  out.push_back(indent + "| }");
  while (out.size() - start < static_cast<size_t>(height) - (lastLine.empty() ? 0 : 1)) out.push_back(indent + "|");
  if (!lastLine.empty()) out.push_back(lastLine);
}

Properties mediaProperties(const HostState& state, const Device& device) {
  std::string icon = "{\"CFBundleIdentifier\"=\"lanternquay.hosttools.storage\",\"IOBundleResourceFile\"=\"" +
                     IconFileOf(device) + "\"}";
  // Ejectable follows the attachment alone, whereas Removable below follows the device's flag and
  // is also Yes for optical drives.
  bool ejectable = device.attachment != Attachment::Internal;
  // Content Hint, BSD Name and Leaf stay together and in this place (see the header).
  Properties properties = {
      {"Ejectable", yesNo(ejectable)},
      {"Removable", yesNo(device.removable || device.attachment == Attachment::Optical)},
      {"Whole", yesNo(device.whole())},
      {"Writable", yesNo(device.writable)},
      {"Preferred Block Size", std::to_string(device.blockSize)},
      {"Size", std::to_string(device.size)},
      {"Content", quoted(ContentOf(state, device))},
      {"Content Hint", quoted(ContentHintOf(device))},
      {"BSD Name", quoted(device.bsdName)},
      {"Leaf", yesNo(IsLeaf(state, device))},
      {"UUID", quoted(device.partUuid)},
      {"BSD Major", std::to_string(device.major)},
      {"BSD Minor", std::to_string(device.minor)},
      {"BSD Unit", std::to_string(device.unit)},
      {"Base", std::to_string(device.base)},
      {"IOMediaIcon", icon},
      {"IOBusyInterest", quoted("IOCommand is not serializable")},
  };
  // Added at the end so the properties before it keep their positions; one filler line fewer makes
  // up for it.
  if (!device.whole()) properties.emplace_back("Partition ID", std::to_string(device.partition));
  return properties;
}

std::string schemeClass(const Device& disk) {
  if (disk.tableType == "gpt") return "IOGUIDPartitionScheme";
  if (disk.tableType == "mac") return "IOApplePartitionScheme";
  // Stands for dos and for a table type that is neither gpt nor mac, an empty one included.
  return "IOFDiskPartitionScheme";
}

// Both filters must match exactly, case included; an empty one lets everything through.
bool wanted(const IoregOptions& options, const std::string& className, const std::string& name) {
  if (!options.className.empty() && options.className != className) return false;
  if (!options.objectName.empty() && options.objectName != name) return false;
  return true;
}

}  // namespace

std::string FormatIoreg(const HostState& state, const IoregOptions& options) {
  std::vector<std::string> lines;
  lines.push_back("+-o Root  <class IORegistryEntry, id 0x100000100, retain 11>");

  for (const Device& device : state.devices) {
    const Device* disk = state.WholeDiskOf(device);
    // A device whose whole disk is not in the state is left out.
    if (!disk) continue;
    std::string name = MediaNameOf(device);
    if (!wanted(options, "IOMedia", name)) continue;
    if (device.whole()) {
      // The scheme line closes the disk's own block, so the partitions that follow it in
      // state.devices hang below it. As part of that block it is printed or filtered out with the
      // disk, whatever its own class.
      std::string scheme;
      if (state.HasPartitions(device))
        scheme = "  | +-o " + schemeClass(device) + "  <class " + schemeClass(device) + ", id " +
                 objectId(2, device.unit, 0) + ", !registered, !matched, active, busy 0 (0 ms), retain 8>";
      appendObject(lines, "  ", name, "IOMedia", objectId(1, device.unit, 0), mediaProperties(state, device),
                   kMediaObjectLines, scheme);
    } else {
      appendObject(lines, "  |   ", name, "IOMedia", objectId(1, device.unit, device.partition),
                   mediaProperties(state, device), kMediaObjectLines);
    }
  }

  for (const Device& disk : state.devices) {
    // Disk images get no driver object, so their model and serial do not appear in this pass.
    if (!disk.whole() || disk.attachment == Attachment::DiskImage) continue;
    if (disk.ataTransport) {
      // The filter is compared with the bare name, while the printed one carries the unit, as in
      // ATADeviceNub@2; asking for ATADeviceNub thus yields the nubs of all ATA disks.
      if (!wanted(options, "ATADeviceNub", "ATADeviceNub")) continue;
      Properties properties = {
          {"device model", quoted(disk.model)},       {"device serial", quoted(disk.serial)},
          {"device revision", quoted(disk.revision)}, {"device type", quoted("ATA")},
          {"IOUnit", std::to_string(disk.unit)},      {"Logical Block Size", std::to_string(disk.blockSize)},
          {"Removable", yesNo(disk.removable)},
      };
      appendObject(lines, "  ", "ATADeviceNub@" + std::to_string(disk.unit), "ATADeviceNub", objectId(3, disk.unit, 0),
                   properties, kDriverObjectLines);
    } else if (!disk.serial.empty()) {
      // Reached only with a serial number: other disks without one get no driver object, while an
      // ATA disk is listed even if its serial is empty.
      if (!wanted(options, "AppleAHCIDiskDriver", "AppleAHCIDiskDriver")) continue;
      Properties properties = {
          {"Model", quoted(disk.model)},
          {"Serial Number", quoted(disk.serial)},
          {"Revision", quoted(disk.revision)},
          {"IOUnit", std::to_string(disk.unit)},
          {"Logical Block Size", std::to_string(disk.blockSize)},
          {"Removable", yesNo(disk.removable)},
      };
      appendObject(lines, "  ", "AppleAHCIDiskDriver", "AppleAHCIDiskDriver", objectId(4, disk.unit, 0), properties,
                   kDriverObjectLines);
    }
  }

  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace hosttools
