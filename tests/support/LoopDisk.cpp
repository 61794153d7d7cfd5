/*
 * Builds small disk images with command-line tools and attaches the result as a loop device. Each
 * builder joins its steps into one shell line for Run, with paths and labels quoted by Word.
 * TwoVolumeDisk checks for the tools first, then makes the file systems, copies them into a
 * partitioned image and attaches that, stopping at the first step that fails.
 */
#include "tests/support/LoopDisk.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace testsupport {

namespace {

// Single-quotes text for the shell; an inner quote closes, escapes and reopens, so it's becomes
// 'it'\''s'.
std::string Word(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

bool Run(const std::string& commandLine) {
  // set -e carries into the subshell, so one failing step among those joined by semicolons fails
  // the whole line.
  const int status = std::system(("set -e; (" + commandLine + ") >/dev/null 2>&1").c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string LoopDiskUnavailable(const std::vector<std::string>& programs) {
  if (::geteuid() != 0) return "attaching a loop device needs root";
  if (!std::filesystem::exists("/dev/loop-control")) return "this machine has no loop devices";
  for (const std::string& program : programs)
    if (!Run("command -v " + program)) return program + " is not installed";
  return "";
}

bool MakeFat16(const std::string& path, const std::string& label, const std::string& files) {
  // 8192 blocks of 1 KiB at one 512-byte sector per cluster give about 16,000 clusters, within
  // FAT16's range.
  std::string line = "mkfs.fat -F 16 -s 1 -n " + Word(label) + " -C " + Word(path) + " 8192";
  if (!files.empty())
    for (const auto& entry : std::filesystem::directory_iterator(files))
      line += "; mcopy -i " + Word(path) + " " + Word(entry.path().string()) + " ::/";
  return Run(line);
}

bool MakeExt4(const std::string& path, const std::string& label, const std::string& files) {
  return Run("mkfs.ext4 -q -F -L " + Word(label) + (files.empty() ? "" : " -d " + Word(files)) + " " + Word(path) +
             " 7M");
}

bool WriteDosDisk(const std::string& image, const std::string& fat, bool linuxPartition, const std::string& ext4) {
  // Partition 1 covers 1 to 9 MiB, so partition 2 starts at 9 and has the 7 MiB that MakeExt4
  // fills; notrunc keeps the rest of the image.
  std::string line = "truncate -s 16M " + Word(image) + "; printf 'label: dos\\n1M,8M,6\\n" +
                     (linuxPartition ? ",,83\\n" : "") + "' | sfdisk -q " + Word(image) + "; dd if=" + Word(fat) +
                     " of=" + Word(image) + " bs=1M seek=1 conv=notrunc status=none";
  if (!ext4.empty()) line += "; dd if=" + Word(ext4) + " of=" + Word(image) + " bs=1M seek=9 conv=notrunc status=none";
  return Run(line);
}

TwoVolumeDisk::TwoVolumeDisk(const std::string& folder, const std::string& fatLabel, const std::string& files) {
  std::vector<std::string> programs{"sfdisk", "mkfs.fat", "partx"};
  if (!files.empty()) programs.push_back("mcopy");
  unavailable_ = LoopDiskUnavailable(programs);
  if (!unavailable_.empty()) return;
  const std::string image = folder + "disk.img", fat = folder + "fat.img", ext = folder + "ext.img";
  // ext4 only where mkfs.ext4 is installed; its partition is there either way.
  hasExt4_ = Run("command -v mkfs.ext4");
  if ((hasExt4_ && !MakeExt4(ext, "LQLINUX", files)) || !MakeFat16(fat, fatLabel, files) ||
      !WriteDosDisk(image, fat, true, hasExt4_ ? ext : "")) {
    failure_ = "the disk image could not be made";
    return;
  }
  // Every earlier return leaves loop_ null, so loop() may be used only once unavailable() and
  // failure() are both empty.
  loop_ = std::make_unique<LoopDevice>(image);
  if (!loop_->attached()) {
    unavailable_ = "no loop device: " + loop_->error();
    return;
  }
  if (!loop_->WaitForPartition(2)) failure_ = "the kernel shows no partitions of " + loop_->path();
}

}  // namespace testsupport
