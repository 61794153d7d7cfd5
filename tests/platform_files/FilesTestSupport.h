#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QProcess>

#include "tests/support/EventLoopWait.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

using ScratchFolder = testsupport::TempFolder;

using testsupport::ReadFile;
using testsupport::WriteFile;

// A file system of our own, mounted for one test: a small tmpfs, or an image
// formatted by a command and loop-mounted. ok() is false where this machine
// does not let us mount; the test then skips.
class ScratchMount {
 public:
  // A tmpfs with the given mount options ("size=64k").
  explicit ScratchMount(const std::string& tmpfsOptions) : point_(folder_ / "mnt") {
    std::filesystem::create_directory(point_);
    ok_ = mount("tmpfs", point_.c_str(), "tmpfs", 0, tmpfsOptions.c_str()) == 0;
  }
  // An image of sizeKiB made by mkfs (the image path is appended), mounted
  // through a loop device.
  ScratchMount(const std::string& mkfs, int sizeKiB, const std::string& options = "") : point_(folder_ / "mnt") {
    std::filesystem::create_directory(point_);
    std::string image = folder_ / "image";
    std::string make =
        "truncate -s " + std::to_string(sizeKiB) + "K '" + image + "' && " + mkfs + " '" + image + "' >/dev/null 2>&1";
    std::string attach =
        "mount -o loop" + (options.empty() ? "" : "," + options) + " '" + image + "' '" + point_ + "' 2>/dev/null";
    ok_ = std::system(make.c_str()) == 0 && std::system(attach.c_str()) == 0;
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  ~ScratchMount() {
    if (ok_) umount2(point_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  const std::string& point() const { return point_; }
  std::string operator/(const std::string& name) const { return point_ + "/" + name; }

 private:
  ScratchFolder folder_;
  std::string point_;
  bool ok_ = false;
};

// A loop device over an image file, detached again at the end of the scope.
// device() is empty where no loop device could be had; error() says why.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image, bool readOnly = false) {
    QStringList args{"--find", "--show"};
    if (readOnly) args << "--read-only";
    args << QString::fromStdString(image);
    QProcess losetup;
    losetup.start("losetup", args);
    if (losetup.waitForFinished(10000) && losetup.exitStatus() == QProcess::NormalExit && losetup.exitCode() == 0)
      device_ = losetup.readAllStandardOutput().trimmed().toStdString();
    else
      error_ = losetup.readAllStandardError().toStdString() + losetup.errorString().toStdString();
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  ~LoopDevice() {
    if (!device_.empty()) QProcess::execute("losetup", {"--detach", QString::fromStdString(device_)});
  }
  const std::string& device() const { return device_; }
  const std::string& error() const { return error_; }

 private:
  std::string device_;
  std::string error_;
};
