#pragma once

#include <memory>
#include <string>

#include "platform/DeviceNamespace.h"
#include "platform/Settings.h"
#include "platform/String.h"
#include "tests/support/LoopDisk.h"
#include "tests/support/TempFolder.h"

namespace scantest {

// A FAT16 partition on a loop device as the application sees it: a 16 MiB
// disk image holding the given FAT image as its one partition, attached,
// and the device folder over the kernel's devices, with the partition's
// name in it.
class FatStick {
 public:
  FatStick(const testsupport::TempFolder& temp, const std::string& fat) {
    const std::string image = temp / "stick.img", folder = temp / "dev/";
    if (!testsupport::WriteDosDisk(image, fat)) {
      failure_ = "the disk image could not be made";
      return;
    }
    loop_ = std::make_unique<testsupport::LoopDevice>(image);
    if (!loop_->attached()) {
      unavailable_ = "no loop device: " + loop_->error();
      return;
    }
    if (!loop_->WaitForPartition(1)) {
      failure_ = "the kernel shows no partition of " + loop_->path();
      return;
    }
    Settings::Override("DeviceDirectory", String(folder));
    space_ = std::make_unique<DeviceNamespace>(String(folder));
    space_->Start();
    space_->Refresh();
    partition_ = DeviceNamespace::BsdNameOfNode(String(loop_->path() + "p1"), String(folder));
    if (partition_.empty()) failure_ = "the device folder has no entry for " + loop_->path() + "p1";
  }

  ~FatStick() {
    if (space_) space_->Stop();
  }
  FatStick(const FatStick&) = delete;
  FatStick& operator=(const FatStick&) = delete;

  // Why there is no stick here, for a test to skip; empty when there is, or
  // when making it failed (failure()).
  const std::string& unavailable() const { return unavailable_; }
  const std::string& failure() const { return failure_; }
  // The partition's name in the device folder ("disk12s1").
  const String& partition() const { return partition_; }

 private:
  std::string unavailable_;
  std::string failure_;
  std::unique_ptr<testsupport::LoopDevice> loop_;
  std::unique_ptr<DeviceNamespace> space_;
  String partition_;
};

}  // namespace scantest
