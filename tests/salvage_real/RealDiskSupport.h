#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <filesystem>
#include <map>
#include <memory>

#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "salvage/CustomFormatFile.h"
#include "devices/DriveFunctions.h"
#include "platform/DeviceNamespace.h"
#include "platform/Settings.h"
#include "tests/peekwell/PreviewFixtures.h"
#include "tests/scan/ScanWindowSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/TempFolder.h"

// A disk image on a loop device with a FAT32 and an ext4 partition, each
// holding files that were written and then deleted (on FAT with mtools), scanned and salvaged by
// the scan window with the real tools and siblings (no sudo: the tests run
// as root, in boot-disc mode). Everything mounted here is unmounted, and the
// loop device detaches itself, also when a test fails.
namespace realdisk {

// The build's own tools in boot-disc mode (no sudo), the application's log
// in the given folder, and no devices or custom formats left from a test
// before.
inline void UseBuiltToolsLoggingTo(const std::string& folder) {
  using namespace gKestrelmoorGlobals1;
  const std::string resources = std::getenv("LQ_RESOURCES_DIR");
  gCDBuild = true;
  gSudo = gSudoKill = "";
  gCLIRoot = Str_EscapeChars(String(resources)) + "/";
  ShellModule::gCLIPath = String(resources + "/");
  gLogToScreen = false;
  logfilestream = FolderItem(String(folder + "log.txt"));
  gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
  TallowmereFunctions::salvageformats.clear();
}

// The application's log of a failed test, on its output.
inline void PrintTheLogIn(const std::string& folder) {
  std::cerr << "The log of the run:\n"
            << String(testsupport::ReadFile(folder + "log.txt")).replaceAllExact("\r", "\n") << "\n";
}

inline int Shell(const std::string& commandLine) {
  FILE* pipe = popen(("(" + commandLine + ") >/dev/null 2>&1").c_str(), "r");
  return pipe ? pclose(pipe) : -1;
}

// A file system mounted for the life of the object.
class Mount {
 public:
  Mount(const std::string& device, const std::string& folder, const std::string& type, const std::string& options = "")
      : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = ::mount(device.c_str(), folder.c_str(), type.c_str(), 0, options.c_str()) == 0;
  }
  ~Mount() { Unmount(); }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  void Unmount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    mounted_ = false;
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// Bytes no compressor shrinks, as a PNG.
inline QByteArray NoisePng(int side, quint32 seed) {
  QImage image(side, side, QImage::Format_RGB888);
  QRandomGenerator random(seed);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) image.setPixel(x, y, random.generate() & 0xFFFFFF);
  return previewfixtures::Encoded(image, "PNG");
}

struct DeletedFile {
  std::string name;
  std::string type;  // the scanner's type
  std::string bytes;
};

// The sibling applications this program started (their runtime folder is
// this program's own), ended by their ids.
inline void EndOurSiblings(const std::string& runtimeFolder) {
  for (const char* name : {"Peekwell", "Titlewright"}) {
    const std::string exe = std::string(std::getenv("LQ_RESOURCES_DIR")) + "/" + name;
    for (int pid : testsupport::AllProcesses()) {
      if (testsupport::ExecutableOf(pid) != exe) continue;
      const std::string environment = testsupport::ProcText(pid, "environ");
      if (environment.find("XDG_RUNTIME_DIR=" + runtimeFolder + '\0') == std::string::npos &&
          environment.find("XDG_RUNTIME_DIR=" + runtimeFolder.substr(0, runtimeFolder.size() - 1) + '\0') ==
              std::string::npos)
        continue;
      ::kill(pid, SIGTERM);
    }
  }
}

class RealDisk {
 public:
  // Builds the image: 1 MiB, an 80 MiB FAT32 partition, a 40 MiB ext4 one.
  explicit RealDisk(const std::string& folder) : folder_(folder) {
    const std::string image = folder + "stick.img";
    if (Shell("set -e; truncate -s 128M '" + image + "'; printf 'label: dos\\n1M,80M,c\\n,40M,83\\n' | sfdisk -q '" +
              image + "'") != 0) {
      error_ = "the image could not be partitioned";
      return;
    }
    loop_ = std::make_unique<testsupport::LoopDevice>(image);
    if (!loop_->attached()) {
      error_ = "no loop device: " + loop_->error();
      return;
    }
    if (!loop_->WaitForPartition(1) || !loop_->WaitForPartition(2)) {
      error_ = "the loop device's partitions did not show";
      return;
    }
    if (Shell("mkfs.fat -F 32 -s 1 -n SALVAGE " + Partition(1)) != 0 ||
        Shell("mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 " + Partition(2)) != 0) {
      error_ = "the file systems could not be made";
      return;
    }
    fat_ = {{"harbour.jpg", "JPEG Image", previewfixtures::Jpeg().toStdString()},
            {"report.pdf", "PDF Document", previewfixtures::Pdf("Harbour Report").toStdString()},
            {"noise1.png", "PNG Image", NoisePng(450, 1).toStdString()},
            {"noise2.png", "PNG Image", NoisePng(450, 2).toStdString()}};
    ext4_ = {
        {"quay.jpg", "JPEG Image", previewfixtures::Encoded(previewfixtures::Picture(320, 200), "JPG").toStdString()},
        {"ledger.pdf", "PDF Document", previewfixtures::Pdf("Quay Ledger").toStdString()}};
    if (!WriteAndDeleteOnFat(1, fat_) || !WriteAndDelete(2, "ext4", ext4_)) {
      error_ = "the files could not be written and deleted";
      return;
    }
  }

  const std::string& error() const { return error_; }
  std::string Partition(int n) const { return loop_->path() + "p" + std::to_string(n); }
  const std::vector<DeletedFile>& Fat() const { return fat_; }
  const std::vector<DeletedFile>& Ext4() const { return ext4_; }

 private:
  // Through mtools: the FAT driver is not in every kernel.
  bool WriteAndDeleteOnFat(int n, const std::vector<DeletedFile>& files) {
    const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
    const std::string device = " -i " + Partition(n) + " ";
    for (const DeletedFile& file : files) {
      testsupport::WriteFile(folder_ + file.name, file.bytes);
      if (Shell(mtools + "mcopy" + device + "'" + folder_ + file.name + "' ::" + file.name) != 0) return false;
    }
    testsupport::WriteFile(folder_ + "kept.txt", "this file stays\n");
    if (Shell(mtools + "mcopy" + device + "'" + folder_ + "kept.txt' ::kept.txt") != 0) return false;
    for (const DeletedFile& file : files)
      if (Shell(mtools + "mdel" + device + "::" + file.name) != 0) return false;
    return true;
  }

  bool WriteAndDelete(int n, const std::string& type, const std::vector<DeletedFile>& files) {
    Mount mount(Partition(n), folder_ + "mnt" + std::to_string(n), type);
    if (!mount.mounted()) return false;
    const std::string root = folder_ + "mnt" + std::to_string(n) + "/";
    for (const DeletedFile& file : files) testsupport::WriteFile(root + file.name, file.bytes);
    testsupport::WriteFile(root + "kept.txt", "this file stays\n");
    ::sync();
    for (const DeletedFile& file : files) std::filesystem::remove(root + file.name);
    ::sync();
    return true;
  }

  std::string folder_;
  std::string error_;
  std::unique_ptr<testsupport::LoopDevice> loop_;
  std::vector<DeletedFile> fat_, ext4_;
};

// Every file below folder, by its bytes.
inline std::multimap<std::string, std::string> FilesByBytes(const std::string& folder) {
  std::multimap<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files.emplace(testsupport::ReadFile(entry.path().string()),
                    std::filesystem::relative(entry.path(), folder).string());
  return files;
}

}  // namespace realdisk
