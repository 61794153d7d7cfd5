// Real scans from the scan window: the real privileged shell (in boot-disc
// mode, and with a sudo on PATH that asks for the password as the real one
// does), the real scanner and free-space tool, on loop devices holding a
// FAT32 file system whose files were deleted with mtools, an ext4 file system
// whose files were deleted on a mounted copy, and a raw disk with files at
// odd offsets. Every file must be found at its exact start with its exact
// length.
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>

#include "ScanWindowSupport.h"
#include "core/FileSystem.h"
#include "core/HelpAndLaunch.h"
#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "devices/BuildDriveListClass.h"
#include "platform/DeviceNamespace.h"
#include "tests/support/FakeSudo.h"
#include "tests/support/LoopDevice.h"
#include "tools/delvescan/samples/Samples.h"

using namespace scantest;

namespace {

namespace samples = delvescan::samples;
using namespace gKestrelmoorGlobals1;

int Shell(const std::string& commandLine) {
  const int status = std::system(("(" + commandLine + ") >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// A file put on a test device, and where its bytes ended up.
struct Planted {
  std::string name;
  std::string bytes;
  bool deleted = false;
  uint64_t start = 0;
};

enum class Mode { BootDisc, Sudo };

class RealScan : public ScanWindowFixture, public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    if (!std::filesystem::exists("/dev/loop-control")) GTEST_SKIP() << "this machine has no loop devices";
    ScanWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The real machine, not the described one.
    unsetenv("LQ_HOSTTOOLS_FIXTURE");
    Settings::ClearOverrides();
    devices_ = temp_.path() + "dev/";
    Settings::Override("DeviceDirectory", String(devices_));
    space_ = std::make_unique<DeviceNamespace>(String(devices_));
    space_->Start();

    const String resources = FS_FolderItemToEscapedUnixPath(FS_GetResourcesFolder());
    ShellModule::gCLIPath = FS_FolderItemToUnescapedUnixPath(FS_GetResourcesFolder());
    if (GetParam() == Mode::BootDisc) {
      gCDBuild = true;
      gSudo = gSudoKill = "";
      gCLIRoot = resources;
    } else {
      fakeSudo_.emplace(temp_.path() + "sudo", kPassword);
      gCDBuild = false;
      gSudo = "sudo ";
      gSudoKill = ";sudo -k";
      gCLIRoot = "nice -n -10 " + resources;
      gRootPass = kPassword;
    }
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << "The log of the run:\n" << LogText().replaceAllExact("\r", "\n") << "\n";
    if (window_) window_->Close();
    window_.reset();
    if (space_) space_->Stop();
    loop_.reset();
    fakeSudo_.reset();
    gCDBuild = false;
    gSudo = gSudoKill = gCLIRoot = "";
    ScanWindowFixture::TearDown();
  }

  std::string SampleBytes(const std::string& kind, size_t size) { return samples::Make(kind, size, rng_); }

  // Attaches the image and lists it as the main window would; the whole
  // loop device's BSD name.
  String Attach(const std::string& image) {
    loop_ = std::make_unique<testsupport::LoopDevice>(image);
    if (!loop_->attached()) return String();
    space_->Refresh();
    const String name = DeviceNamespace::BsdNameOfNode(String(loop_->path()), String(devices_));
    if (name.empty()) return name;
    gDriveBuildDriveListClass builder;
    bool built = false;
    builder.Complete = [&] { built = true; };
    builder.Run();
    EXPECT_TRUE(WaitFor([&] { return built; }, 60000));
    builder.Kill();
    return gDriveFunctions::Drives().GetItem(name) ? name : String();
  }

  // Scans the device and waits for the end, answering "Completed" and the
  // save offer.
  void Scan(const String& device, bool wholeDevice, bool byteByByte) {
    if (!window_) window_ = Open(device);
    ASSERT_TRUE(window_->IsOpen());
    window_->Get<RadioButton>("RadioButton1", wholeDevice ? 1 : 0)->SetValue(true);
    window_->Get<RadioButton>("RadioButton2", byteByByte ? 1 : 0)->SetValue(true);
    dialogs_.messages.clear();
    dialogs_.AnswerNext(false);
    dialogs_.AnswerNext(false);
    window_->Get<PushButton>("PushButton3")->Push();
    ASSERT_TRUE(window_->executing) << "the scan did not start";
    ASSERT_TRUE(WaitFor([&] { return !window_->executing; }, 120000));
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_EQ(dialogs_.messages[0], gKestrelmoorLanguageStrings::kCaption_Completed());
    if (GetParam() == Mode::Sudo) {
      // The tools ran through sudo, after it had the password.
      const std::string calls = testsupport::ReadFile(temp_.path() + "sudo/calls");
      EXPECT_NE(calls.find("answer:right"), std::string::npos) << calls;
      EXPECT_NE(calls.find("/Delvescan"), std::string::npos) << calls;
      if (!wholeDevice) {
        EXPECT_NE(calls.find("/Voidchart " + loop_->path()), std::string::npos) << calls;
      }
    }
  }

  // The record at exactly that start; kNoRecord when there is none.
  RecordId FoundAt(uint64_t start) const {
    for (RecordId id : window_->Files())
      if (window_->Files().Start(id) == start) return id;
    return kNoRecord;
  }

  void ExpectFound(const Planted& file) {
    const RecordId id = FoundAt(file.start);
    ASSERT_NE(id, kNoRecord) << file.name << " at " << file.start << " was not found";
    EXPECT_EQ(window_->Files().Length(id), file.bytes.size()) << file.name;
  }

  // Where each file's bytes lie in the image.
  static void Locate(const std::string& image, std::vector<Planted>& files) {
    const std::string bytes = testsupport::ReadFile(image);
    for (Planted& file : files) {
      const size_t at = bytes.find(file.bytes);
      ASSERT_NE(at, std::string::npos) << file.name << " is not in the image";
      ASSERT_EQ(bytes.find(file.bytes, at + 1), std::string::npos) << file.name << " is there twice";
      file.start = at;
    }
  }

  static constexpr const char* kPassword = "Pw-real-scan-9";
  samples::Rng rng_{20240617};
  std::string devices_;
  std::optional<testsupport::FakeSudoOnPath> fakeSudo_;
  std::unique_ptr<DeviceNamespace> space_;
  std::unique_ptr<testsupport::LoopDevice> loop_;
  std::shared_ptr<TallowmereWindow> window_;
};

// 64 MiB of FAT32 with 512-byte clusters; some files deleted with mdel.
class RealScanFat : public RealScan {
 protected:
  void SetUp() override {
    RealScan::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (Shell("command -v mkfs.fat && command -v mcopy && command -v mdel") != 0)
      GTEST_SKIP() << "mkfs.fat or mtools is not installed";
    image_ = temp_.path() + "fat32.img";
    ASSERT_EQ(Shell("truncate -s 64M " + Quote(image_) + " && mkfs.fat -F 32 -s 1 -n LQFAT " + Quote(image_)), 0);
    files_ = {{"kept.png", SampleBytes("png", 30000)},
              {"gone.png", SampleBytes("png", 45000), true},
              {"gone.gif", SampleBytes("gif", 20000), true},
              {"kept.gif", SampleBytes("gif", 12000)},
              {"gone2.png", SampleBytes("png", 70000), true}};
    for (const Planted& file : files_) {
      const std::string path = temp_.path() + file.name;
      std::ofstream(path, std::ios::binary) << file.bytes;
      ASSERT_EQ(Shell("mcopy -i " + Quote(image_) + " " + Quote(path) + " ::/" + file.name), 0);
    }
    for (const Planted& file : files_) {
      if (file.deleted) {
        ASSERT_EQ(Shell("mdel -i " + Quote(image_) + " ::/" + file.name), 0);
      }
    }
    Locate(image_, files_);
    device_ = Attach(image_);
    if (!loop_->attached()) GTEST_SKIP() << "no loop device: " << loop_->error();
    ASSERT_FALSE(device_.empty()) << "the loop device is not listed";
  }
  std::string image_;
  std::vector<Planted> files_;
  String device_;
};

TEST_P(RealScanFat, TheEntireDeviceScanFindsEveryFileDeletedOrNot) {
  Scan(device_, true, false);
  for (const Planted& file : files_) ExpectFound(file);
  EXPECT_EQ(window_->Files().Source(FoundAt(files_[0].start)).toStdString(), loop_->path());
}

TEST_P(RealScanFat, TheFreeSpaceScanFindsTheDeletedFilesOnly) {
  Scan(device_, false, false);
  for (const Planted& file : files_) {
    if (file.deleted)
      ExpectFound(file);
    else
      EXPECT_EQ(FoundAt(file.start), kNoRecord) << file.name << " is in use, not in the free space";
  }
}

// 32 MiB of ext4, its files deleted on a mounted copy, then unmounted.
TEST_P(RealScan, AnExt4DeviceScannedWholeGivesBackItsDeletedFiles) {
  if (Shell("command -v mkfs.ext4") != 0) GTEST_SKIP() << "mkfs.ext4 is not installed";
  const std::string image = temp_.path() + "ext4.img", mount = temp_.path() + "mnt";
  ASSERT_EQ(Shell("truncate -s 32M " + Quote(image) + " && mkfs.ext4 -q -F -b 4096 " + Quote(image)), 0);
  std::vector<Planted> files = {{"a.png", SampleBytes("png", 50000), true},
                                {"b.gif", SampleBytes("gif", 9000), true},
                                {"c.png", SampleBytes("png", 5000), false}};
  {
    testsupport::LoopDevice writable(image);
    if (!writable.attached()) GTEST_SKIP() << "no loop device: " << writable.error();
    std::filesystem::create_directory(mount);
    if (::mount(writable.path().c_str(), mount.c_str(), "ext4", 0, nullptr) != 0)
      GTEST_SKIP() << "ext4 cannot be mounted here: " << std::strerror(errno);
    for (const Planted& file : files) std::ofstream(mount + "/" + file.name, std::ios::binary) << file.bytes;
    sync();
    for (const Planted& file : files)
      if (file.deleted) std::filesystem::remove(mount + "/" + file.name);
    sync();
    ASSERT_EQ(::umount(mount.c_str()), 0);
  }
  Locate(image, files);
  const String device = Attach(image);
  if (!loop_->attached()) GTEST_SKIP() << "no loop device: " << loop_->error();
  ASSERT_FALSE(device.empty());
  window_ = Open(device);
  EXPECT_FALSE(window_->Get<RadioButton>("RadioButton1", 0)->Enabled());  // no free-space map for ext4
  Scan(device, true, false);
  for (const Planted& file : files) ExpectFound(file);
}

// A raw disk with files at odd offsets: only byte by byte finds them.
TEST_P(RealScan, ByteByByteFindsFilesAtOddOffsets) {
  const std::string image = temp_.path() + "raw.img";
  std::vector<Planted> files = {{"odd.png", SampleBytes("png", 20000)}, {"odd.gif", SampleBytes("gif", 7000)}};
  {
    std::string bytes(8 << 20, '\0');
    const uint64_t offsets[] = {1000001, 5555555};
    for (size_t i = 0; i < files.size(); ++i) bytes.replace(offsets[i], files[i].bytes.size(), files[i].bytes);
    std::ofstream(image, std::ios::binary) << bytes;
  }
  Locate(image, files);
  const String device = Attach(image);
  if (!loop_->attached()) GTEST_SKIP() << "no loop device: " << loop_->error();
  ASSERT_FALSE(device.empty());
  Scan(device, true, false);
  for (const Planted& file : files) EXPECT_EQ(FoundAt(file.start), kNoRecord) << file.name;
  Scan(device, true, true);
  for (const Planted& file : files) ExpectFound(file);
}

INSTANTIATE_TEST_SUITE_P(Modes, RealScan, ::testing::Values(Mode::BootDisc, Mode::Sudo),
                         [](const auto& info) { return info.param == Mode::BootDisc ? "BootDisc" : "Sudo"; });
INSTANTIATE_TEST_SUITE_P(Modes, RealScanFat, ::testing::Values(Mode::BootDisc, Mode::Sudo),
                         [](const auto& info) { return info.param == Mode::BootDisc ? "BootDisc" : "Sudo"; });

}  // namespace
