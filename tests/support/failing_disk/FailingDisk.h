#pragma once

// Mounting the FUSE failing disk (FailingDiskFs.cpp) for the life of an
// object: its "disk" file serves an image with read errors where the options
// say, and its "control" file counts reads and makes the disk die. Header
// only, without Qt, for tests and benchmarks alike.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FailingDisk {
 public:
  struct Counts {
    uint64_t reads = 0;
    uint64_t failed = 0;
  };

  // image: the bytes served; options: the file system's own (--bad=..., ...).
  FailingDisk(const std::string& image, const std::vector<std::string>& options) {
#ifndef LQ_FAILING_DISK_FS
    error_ = "libfuse3 was not found when this was built";
    (void)image;
    (void)options;
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      error_ = "/dev/fuse is missing or not usable here";
      return;
    }
    char pattern[] = "/tmp/lq-failing-disk-XXXXXX";
    if (!::mkdtemp(pattern)) {
      error_ = "no mount point";
      return;
    }
    mountPoint_ = pattern;
    std::vector<std::string> args{LQ_FAILING_DISK_FS, image, mountPoint_, "--hold-while=" + holdPath()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-f");
    args.push_back("-s");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      error_ = "the failing disk could not be started";
      return;
    }
    struct stat img {};
    ::stat(image.c_str(), &img);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      struct stat st {};
      if (::stat(path().c_str(), &st) == 0 && st.st_size == img.st_size) {
        mounted_ = true;
        return;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        error_ = "the failing disk could not be mounted (FUSE refused here)";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = "the failing disk did not appear";
#endif
  }

  ~FailingDisk() {
    if (!mountPoint_.empty()) Release();
    if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    if (pid_ > 0) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int status = 0;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (!mountPoint_.empty()) {
      ::unlink((holdPath() + ".held").c_str());
      ::rmdir(mountPoint_.c_str());
    }
  }
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  std::string path() const { return mountPoint_ + "/disk"; }

  Counts counts() const {
    Counts c;
    if (FILE* f = std::fopen((mountPoint_ + "/control").c_str(), "r")) {
      char name[32];
      unsigned long long value;
      while (std::fscanf(f, "%31s %llu", name, &value) == 2) {
        if (std::string(name) == "reads") c.reads = value;
        if (std::string(name) == "failed") c.failed = value;
      }
      std::fclose(f);
    }
    return c;
  }
  // From Hold on, every read of the disk waits in the file system (its
  // reader in the kernel) until Release; Holding tells that one waits. The
  // file system answers nothing else meanwhile: no counts, no commands.
  void Hold() const { ::close(::open(holdPath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)); }
  bool Holding() const { return ::access((holdPath() + ".held").c_str(), F_OK) == 0; }
  void Release() const { ::unlink(holdPath().c_str()); }

  // "die", "die ENXIO" or "reset".
  bool command(const std::string& text) const {
    int fd = ::open((mountPoint_ + "/control").c_str(), O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
  }

 private:
  std::string holdPath() const { return mountPoint_ + ".hold"; }

  std::string mountPoint_;
  pid_t pid_ = -1;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace testsupport
