#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/LoopDevice.h"

// Small partitioned disk images built with the system's own tools, for the
// tests that attach them as loop devices.
namespace testsupport {

// Why disk images cannot be attached here (not root, no loop devices, one of
// the programs missing); empty when they can.
std::string LoopDiskUnavailable(const std::vector<std::string>& programs);

// An 8 MiB FAT16 file-system image holding the files of a folder, when one
// is named, in its root.
bool MakeFat16(const std::string& path, const std::string& label, const std::string& files = "");
// A 7 MiB ext4 file-system image holding the files of a folder, when named.
bool MakeExt4(const std::string& path, const std::string& label, const std::string& files = "");

// A 16 MiB disk image with a DOS label: the FAT16 image as its partition 1
// from 1 MiB, and where asked a Linux partition 2 filling the rest, holding
// the ext4 image when one is named.
bool WriteDosDisk(const std::string& image, const std::string& fat, bool linuxPartition = false,
                  const std::string& ext4 = "");

// The disk the device tests attach: a FAT16 partition and a Linux one with
// ext4 (where mkfs.ext4 is installed), each holding the files of a folder
// when one is named, on a loop device with both partitions shown.
class TwoVolumeDisk {
 public:
  TwoVolumeDisk(const std::string& folder, const std::string& fatLabel, const std::string& files = "");
  // Why the disk could not be made here, for a test to skip; empty when it
  // was, or when it failed (failure()).
  const std::string& unavailable() const { return unavailable_; }
  const std::string& failure() const { return failure_; }
  bool hasExt4() const { return hasExt4_; }
  LoopDevice& loop() { return *loop_; }

 private:
  std::string unavailable_;
  std::string failure_;
  bool hasExt4_ = false;
  std::unique_ptr<LoopDevice> loop_;
};

}  // namespace testsupport
