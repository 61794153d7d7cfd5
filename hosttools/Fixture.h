#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hosttools/Device.h"

// Fixture mode: the host tools describe devices from a folder instead of the
// machine, so tests run without real disks. The folder holds
//   devices.ini   one section per device, named by its BSD name:
//                   [disk2]
//                   model=Example Disk 500      serial=, revision=
//                   icon=Removable.icns         Internal/External/Removable.icns, CD.icns, DVD+RW.icns ...
//                   diskimage=yes               a disk image (its model names it one)
//                   ata=yes                     serial kept with the ATA device
//                   size=, blocksize=, writable=yes|no, image=<file, relative to the folder>
//                   table=gpt|dos|mac           on a whole disk
//                   type=, partuuid=, partname=, base=   on a partition
//                   fs=vfat|ntfs|hfsplus|ext4..., fsversion=FAT16, label=, uuid=, encoding=0
//                   mount=<mount point>, mountfs=, mountoptions=rw,nosuid, total=, used=, available= (bytes)
//                 Partitions ([disk2s1]) take the drive facts of their disk. With an
//                 image file, what is not given is probed from the image.
//   dev/          the namespace entries (links to the images, or empty files);
//                 point the device directory here.
//   calls.log     each tool invocation, one line: the tool's name and arguments.
namespace hosttools {

using FixtureKeys = std::vector<std::pair<std::string, std::string>>;

HostState LoadFromFixture(const std::string& fixtureFolder, const std::string& deviceDirectory);

// Appends "<tool> <arguments>" to the fixture's calls.log.
void RecordFixtureCall(const std::string& fixtureFolder, const std::string& tool,
                       const std::vector<std::string>& arguments);

// Writes a fixture folder; for tests of any part of the system.
class FixtureWriter {
 public:
  explicit FixtureWriter(std::string folder);
  FixtureWriter& Add(const std::string& bsdName, FixtureKeys keys);
  bool Write() const;  // devices.ini and dev/, replacing what was there
  std::string Folder() const { return folder_; }
  std::string DeviceDirectory() const { return folder_ + "dev/"; }

 private:
  std::string folder_;
  std::vector<std::pair<std::string, FixtureKeys>> devices_;
};

}  // namespace hosttools
