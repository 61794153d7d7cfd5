#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

// One application object for the whole test program: sockets, timers and the
// desktop services need it.
inline void EnsureApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "test_platform_files";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// Runs the event loop until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A fresh folder that goes away with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lq-files-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
