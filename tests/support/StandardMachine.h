#pragma once

#include <string>

#include "hosttools/Fixture.h"

// The machine most host and device tests describe to the stand-in tools: an
// internal GPT disk with an EFI and an HFS+ partition (the root volume), a
// removable stick with one mounted FAT32 partition, a read-only DVD, and
// disk10, to tell apart from disk1. withDisc false leaves the DVD out, to
// swap it for another device. Tests add their own disk images and oddities.
namespace testsupport {

inline constexpr const char* kEfiType = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B";
inline constexpr const char* kHfsType = "48465300-0000-11AA-AA11-00306543ECAC";

inline hosttools::FixtureWriter StandardMachine(const std::string& fixtureFolder, bool withDisc = true) {
  hosttools::FixtureWriter fixture(fixtureFolder);
  fixture
      .Add("disk0", {{"model", "Example Disk 500"},
                     {"serial", "EX500-0001"},
                     {"ata", "yes"},
                     {"size", "500107862016"},
                     {"table", "gpt"}})
      .Add("disk0s1", {{"size", "209715200"},
                       {"base", "20480"},
                       {"type", kEfiType},
                       {"partuuid", "0B5E5D2C-7F0A-4C43-9E9B-3B1B8C0C0001"},
                       {"fs", "vfat"},
                       {"fsversion", "FAT32"},
                       {"label", "EFI"}})
      .Add("disk0s2", {{"size", "499763888128"},
                       {"base", "209735680"},
                       {"type", kHfsType},
                       {"partuuid", "0B5E5D2C-7F0A-4C43-9E9B-3B1B8C0C0002"},
                       {"fs", "hfsplus"},
                       {"label", "Macintosh HD"},
                       {"mount", "/"},
                       {"used", "4096"},
                       {"available", "12288"}})
      .Add("disk1", {{"model", "Flash Drive"},
                     {"serial", "FD123"},
                     {"icon", "Removable.icns"},
                     {"size", "8000000000"},
                     {"table", "dos"}})
      .Add("disk1s1", {{"size", "7999000000"},
                       {"type", "0x0c"},
                       {"fs", "vfat"},
                       {"fsversion", "FAT32"},
                       {"label", "NO NAME"},
                       {"mount", "/Volumes/NO NAME"},
                       {"mountoptions", "rw,nodev,nosuid"},
                       {"used", "512"},
                       {"available", "1024"}})
      .Add("disk10", {{"model", "Backup Drive"},
                      {"serial", "BK-10"},
                      {"icon", "External.icns"},
                      {"size", "2000398934016"},
                      {"table", "gpt"}})
      .Add("disk10s1", {{"size", "2000000000000"},
                        {"type", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"},
                        {"fs", "ntfs"},
                        {"label", "Backup"},
                        {"mount", "/Volumes/Backup"}});
  if (withDisc)
    fixture.Add("disk2", {{"model", "DVD Writer"},
                          {"icon", "CD-R.icns"},
                          {"size", "700000000"},
                          {"blocksize", "2048"},
                          {"fs", "iso9660"},
                          {"label", "DISC"},
                          {"writable", "no"}});
  return fixture;
}

}  // namespace testsupport
