/*
 * Builds a throwaway device tree in a folder the test owns, so code that reads block devices can
 * run without real hardware. Adding a device writes its attribute files first and the two links
 * after them, since the dev/block link takes its name from the dev file just written. A partition
 * goes inside the folder that its disk's class link resolves to, so the disk has to be added
 * first. Disks and partitions draw their minor numbers from one shared counter, and removal
 * follows the same links back to the folder.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// A small sysfs and /dev of our own: block devices under devices/..., linked
// from class/block and from dev/block (by "major:minor") as the kernel links
// them, and plain files as nodes.
namespace hosttest {

class FakeSysfs {
 public:
  explicit FakeSysfs(const std::string& root) : root_(root), sys_(root + "sys/"), dev_(root + "dev/") {
    std::filesystem::create_directories(sys_ + "class/block");
    std::filesystem::create_directories(sys_ + "dev/block");
    std::filesystem::create_directories(dev_);
  }
  const std::string& sys() const { return sys_; }
  const std::string& dev() const { return dev_; }

  // A whole disk at devices/<bus>/<name>; size in 512-byte sectors.
  std::string AddDisk(const std::string& name, unsigned long long sectors, const std::string& sequence,
                      const std::string& bus = "virtual/block") {
    std::string folder = sys_ + "devices/" + bus + "/" + name + "/";
    std::filesystem::create_directories(folder + "queue");
    Write(folder + "size", std::to_string(sectors));
    Write(folder + "diskseq", sequence);
    // Minors of disks lie 16 apart. With the shared counter, a disk, a partition and another disk
    // get 8:0, 259:1 and 8:32.
    Write(folder + "dev", "8:" + std::to_string(next_++ * 16));
    Link(name, folder);
    LinkNumber(folder);
    Write(dev_ + name, "");
    return folder;
  }

  std::string AddPartition(const std::string& disk, const std::string& name, int number, unsigned long long sectors,
                           unsigned long long start = 2048) {
    // This form of canonical throws when the disk was never added, which ends the test here.
    std::string diskFolder = std::filesystem::canonical(sys_ + "class/block/" + disk).string() + "/";
    std::string folder = diskFolder + name + "/";
    std::filesystem::create_directories(folder);
    Write(folder + "size", std::to_string(sectors));
    Write(folder + "partition", std::to_string(number));
    Write(folder + "start", std::to_string(start));
    Write(folder + "dev", "259:" + std::to_string(next_++));
    Link(name, folder);
    LinkNumber(folder);
    Write(dev_ + name, "");
    return folder;
  }

  // Takes disks and partitions alike and ignores a name that is not there. The folder is resolved
  // before the class link goes, and the number is read before the folder goes, because each lookup
  // needs what the next step deletes.
  void Remove(const std::string& name) {
    std::string link = sys_ + "class/block/" + name;
    std::error_code ignored;
    std::string folder = std::filesystem::canonical(link, ignored).string();
    std::filesystem::remove(link, ignored);
    if (!folder.empty()) std::filesystem::remove(sys_ + "dev/block/" + Number(folder), ignored);
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    std::filesystem::remove(dev_ + name, ignored);
  }

  // A device folder's "major:minor".
  static std::string Number(const std::string& folder) {
    std::ifstream in(folder + "/dev");
    std::string number;
    std::getline(in, number);
    return number;
  }

  static void Write(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode and the string's own length let attributes hold zero bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }

 private:
  void LinkNumber(const std::string& folder) {
    std::string link = sys_ + "dev/block/" + Number(folder);
    // create_symlink fails on a name that exists, so an older link goes first. unlink takes away
    // the link and not its target.
    unlink(link.c_str());
    std::filesystem::create_symlink(std::filesystem::relative(folder, sys_ + "dev/block"), link);
  }
  void Link(const std::string& name, const std::string& folder) {
    std::string link = sys_ + "class/block/" + name;
    unlink(link.c_str());
    std::string target = std::filesystem::relative(folder, sys_ + "class/block").string();
    if (!target.empty() && target.back() == '/') target.pop_back();
    std::filesystem::create_symlink(target, link);
  }

  std::string root_, sys_, dev_;
  int next_ = 0;
};

}  // namespace hosttest
