// The scan window on a failing disk, with the real tools: a read-only loop
// device over the FUSE failing disk (read errors on chosen sectors, reads
// that stall, a disk that dies) is opened, scanned and salvaged through the
// windows. Files without a bad sector come back whole, the end messages say
// what could not be read, and a disk that dies ends the scan or the salvage
// as incomplete soon after, as does a device detached before a salvage; no
// file of which nothing could be read is left behind, and nothing is offered
// for renaming when no file was salvaged whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QPointer>
#include <chrono>
#include <iostream>
#include <set>

#include "RealDiskSupport.h"
#include "core/DialogWindow.h"
#include "core/LanguageStrings.h"
#include "platform/gui/TestHooks.h"
#include "salvage/SalvageTexts.h"
#include "scan/ScanTexts.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/failing_disk/FailingDisk.h"
#include "tools/delvescan/samples/Samples.h"

namespace {

namespace L = gKestrelmoorLanguageStrings;
using realdisk::FilesByBytes;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kSector = 512;

const testsupport::RuntimeFolder kRuntime{"lq-failing-disk-window-runtime"};

class FailingDiskWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureTestApplication();
    if (geteuid() != 0) GTEST_SKIP() << "FUSE mounts and loop devices need root";
    if (!std::filesystem::exists("/dev/loop-control")) GTEST_SKIP() << "this machine has no loop devices";
    if (!scantest::HostToolsBuilt()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
    TestHooks::RecordDesktopOpens(true);
    devices_ = temp_.path() + "dev/";
    Settings::Override("DeviceDirectory", String(devices_));
    space_ = std::make_unique<DeviceNamespace>(String(devices_));
    space_->Start();

    realdisk::UseBuiltToolsLoggingTo(temp_.path());
  }

  void TearDown() override {
    if (HasFailure()) realdisk::PrintTheLogIn(temp_.path());
    if (disk_) disk_->Release();
    for (Window* window : Window::OpenWindows()) window->Close();
    loop_.reset();
    disk_.reset();
    if (space_) space_->Stop();
    realdisk::EndOurSiblings(kRuntime.path());
    TestHooks::Reset();
    Settings::ClearOverrides();
    gKestrelmoorGlobals1::gCDBuild = false;
    gKestrelmoorGlobals1::logfilestream = FolderItem();
  }

  // Serves the image from the failing disk with those options, through a
  // read-only loop device that reads it around the page cache, and lists
  // the device as the main window would. The device's BSD name; "" and a
  // reason in skip_ when the machine cannot.
  // number: the loop device's own number, for a test that detaches it while
  // the window still names it (-1: the first free one).
  String Attach(const std::string& image, const std::vector<std::string>& options, int number = -1) {
    disk_ = std::make_unique<testsupport::FailingDisk>(image, options);
    if (!disk_->mounted()) {
      skip_ = disk_->error();
      return String();
    }
    loop_ = std::make_unique<testsupport::LoopDevice>(disk_->path(), true, true, number);
    if (!loop_->attached()) {
      skip_ = "no loop device: " + loop_->error();
      return String();
    }
    space_->Refresh();
    const String bsd = DeviceNamespace::BsdNameOfNode(String(loop_->path()), String(devices_));
    EXPECT_FALSE(bsd.empty()) << "the loop device has no name";
    auto record = std::make_shared<gTypeValueClass>(bsd);
    record->SetProperty("Size", String::FromUInt(std::filesystem::file_size(image)));
    record->SetProperty("Preferred Block Size", "512");
    record->SetProperty("Drive Title", "Failing Stick");
    record->SetProperty("Mounted", "false");
    record->SetProperty("IOMediaIcon", "Removable.icns");
    gDriveFunctions::Drives().AddItem(record);
    return bsd;
  }

  std::shared_ptr<TallowmereWindow> OpenWindow(const String& bsd) {
    auto window = Window::New<TallowmereWindow>();
    EXPECT_TRUE(window->Constructor(bsd));
    return window;
  }

  // Answers the next message with its first button (or the other one),
  // keeping its text and, under X, a picture of it in the artefacts.
  void AnswerMessage(bool first, const std::string& shot = std::string()) {
    TestHooks::AnswerNextModalOf<gDialogWindow>([this, first, shot](gDialogWindow& dialog) {
      messages_.push_back(dialog.Get<StaticText>("StaticText1")->Text());
      QPointer<gDialogWindow> watched(&dialog);
      auto answer = [watched, first] {
        if (!watched || watched->IsClosed()) return;
        auto other = watched->Get<PushButton>("PushButton3", 0);
        (first || !other->Visible() ? watched->Get<PushButton>("PushButton3", 1) : other)->Push();
      };
      if (shot.empty() || !OnX11()) return answer();
      GrabFromServerThen(dialog, [shot, answer](const QImage& picture) {
        EXPECT_TRUE(!picture.isNull() && picture.save(ArtifactsDir() + "/" + QString::fromStdString(shot))) << shot;
        answer();
      });
    });
  }

  // Scans the entire device; returns once the scan has ended.
  void StartEntireScan(TallowmereWindow& window) {
    window.Get<RadioButton>("RadioButton1", 1)->SetValue(true);
    window.Get<PushButton>("PushButton3")->Push();
    ASSERT_TRUE(window.executing) << "the scan did not start";
  }

  // The start of the record found at exactly that start, or kNoRecord.
  static RecordId FoundAt(const TallowmereWindow& window, uint64_t start) {
    for (RecordId id : window.Files())
      if (window.Files().Start(id) == start) return id;
    return kNoRecord;
  }

  // Files planted in noise, a mebibyte apart.
  static std::vector<delvescan::samples::Planted> Plant(const std::string& image, int count, size_t size) {
    std::vector<delvescan::samples::Planted> files;
    delvescan::samples::ImageBuilder builder(image, 44);
    for (int i = 0; i < count; ++i) {
      builder.align(1 << 20);
      builder.noise(4096);
      files.push_back(builder.plant("png", size));
    }
    builder.noise(1 << 20);
    builder.align(1 << 20);
    return files;
  }

  // The files as the scan would have found them on the device, all selected.
  static void Found(TallowmereWindow& window, const String& bsd,
                    const std::vector<delvescan::samples::Planted>& files) {
    const String source = window.rootDevicePath_(bsd);
    for (const auto& file : files) window.Process_FoundFile("png", "PNG Image", file.start, file.length, source);
    window.ShowFileCounts();
    window._EditSelectAll_Action();
  }

  // Salvages the selection into a tmpfs, the end message answered.
  void StartSalvage(TallowmereWindow& window, const std::string& shot) {
    out_ = temp_.path() + "out/";
    std::filesystem::create_directory(out_);
    outTmpfs_ = std::make_unique<testsupport::SmallTmpfs>(out_, "64m");
    ASSERT_TRUE(outTmpfs_->mounted()) << outTmpfs_->error();
    AnswerMessage(true, shot);
    TestHooks::AnswerNextDialog(String(out_));
    window.PushButton1_Action(*window.Get<PushButton>("PushButton1"));
    ASSERT_TRUE(window.SalvageRuns());
  }

  // What the salvage left: no file in the output folder without a byte of
  // its found file, and none named by the report that is not there.
  void ExpectNoFileHoldingNothing(const String& report) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out_)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = testsupport::ReadFile(entry.path().string());
      EXPECT_NE(bytes.find_first_not_of('\0'), std::string::npos) << entry.path() << " holds nothing";
    }
    const std::string text = report.toStdString();
    for (size_t at = text.find("File"); at != std::string::npos; at = text.find("File", at + 1)) {
      const size_t end = text.find_first_of(",.", text.find('.', at) + 1);
      const std::string name = text.substr(at, end - at);
      if (name.rfind("Files ", 0) == 0) continue;
      bool there = false;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(out_))
        there |= entry.path().filename() == name;
      EXPECT_TRUE(there) << "the report names " << name << ", which is not there";
    }
  }

  static std::string OutputFolder(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().starts_with("Salvage ")) return entry.path().string() + "/";
    return std::string();
  }

  testsupport::TempFolder temp_{"lq-failing-disk-window"};
  std::string devices_;
  std::string skip_;
  std::unique_ptr<DeviceNamespace> space_;
  std::unique_ptr<testsupport::FailingDisk> disk_;
  std::unique_ptr<testsupport::LoopDevice> loop_;
  std::vector<String> messages_;
  std::string out_;
  std::unique_ptr<testsupport::SmallTmpfs> outTmpfs_;
};

// The volume format is read from the device: on a disk whose reads stall the
// window is there at once, offers the entire device meanwhile, and offers the
// free space once the reads go through and the format is known.
TEST_F(FailingDiskWindow, AWindowOnAStallingDiskOpensBeforeItsFormatIsRead) {
  if (realdisk::Shell("command -v mkfs.fat") != 0) GTEST_SKIP() << "mkfs.fat is not installed";
  const std::string image = temp_.path() + "fat.img";
  ASSERT_EQ(realdisk::Shell("truncate -s 16M '" + image + "' && mkfs.fat -F 16 -n STALLING '" + image + "'"), 0);
  const String bsd = Attach(image, {});
  if (!skip_.empty()) GTEST_SKIP() << skip_;
  // What the device list read of it stays out of the block device's cache.
  const int node = ::open(loop_->path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(node, 0);
  EXPECT_EQ(::ioctl(node, BLKFLSBUF, 0), 0);
  ::close(node);

  disk_->Hold();
  auto window = OpenWindow(bsd);
  ASSERT_TRUE(WaitFor([&] { return disk_->Holding(); })) << "nothing read the disk";
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->VolumeFormatKnown()) << "the probe waits for the disk";
  EXPECT_FALSE(window->Get<RadioButton>("RadioButton1", 0)->Enabled());
  EXPECT_TRUE(window->Get<RadioButton>("RadioButton1", 1)->Value()) << "the entire device meanwhile";

  disk_->Release();
  ASSERT_TRUE(WaitFor([&] { return window->VolumeFormatKnown(); }));
  EXPECT_TRUE(window->Get<RadioButton>("RadioButton1", 0)->Enabled());
  EXPECT_TRUE(window->Get<RadioButton>("RadioButton1", 0)->Value()) << "a FAT volume is scanned for its free space";
}

// Files in noise with bad sectors inside some of them and between them; the
// entire device is scanned and every found file salvaged.
TEST_F(FailingDiskWindow, EveryFileWithoutABadSectorComesBackWholeAndTheDamageIsTold) {
  const std::string image = temp_.path() + "disk.img";
  std::vector<delvescan::samples::Planted> files;
  {
    delvescan::samples::ImageBuilder builder(image, 41);
    for (const char* kind : {"jpeg", "png", "pdf", "gif", "png", "jpeg"}) {
      builder.align(4096);
      builder.noise(64 * 1024 + 4096 * (builder.rng()() % 16));
      files.push_back(builder.plant(kind, 200000));
    }
    builder.noise(1 << 20);
    builder.align(1 << 20);
  }
  // One bad sector in the second file, a run of 40 in the fifth, a run of 64
  // between the third and the fourth.
  std::set<uint64_t> bad{(files[1].start + 70000) / kSector};
  for (uint64_t s = 0; s < 40; ++s) bad.insert((files[4].start + 20000) / kSector + s);
  const uint64_t between = (files[2].start + files[2].length + files[3].start) / 2 / kSector - 32;
  for (uint64_t s = 0; s < 64; ++s) bad.insert(between + s);
  std::string list;
  for (uint64_t s : bad) list += (list.empty() ? "" : ",") + std::to_string(s);
  auto damaged = [&](const delvescan::samples::Planted& file) {
    for (uint64_t s : bad)
      if (s * kSector < file.start + file.length && (s + 1) * kSector > file.start) return true;
    return false;
  };

  const String bsd = Attach(image, {"--bad=" + list});
  if (!skip_.empty()) GTEST_SKIP() << skip_;
  auto window = OpenWindow(bsd);
  ASSERT_TRUE(WaitFor([&] { return window->VolumeFormatKnown(); }));
  AnswerMessage(true, "failing-disk-scan-end.png");
  AnswerMessage(false);  // no saved results
  StartEntireScan(*window);
  ASSERT_TRUE(WaitFor([&] { return messages_.size() == 2 && !window->executing; }, 180000));
  EXPECT_TRUE(messages_[0].startsWith(L::kCaption_Completed())) << messages_[0];
  EXPECT_TRUE(messages_[0].contains(String::FromUInt(bad.size()) + " bad blocks")) << messages_[0];
  for (const auto& file : files) {
    if (!damaged(file)) {
      EXPECT_NE(FoundAt(*window, file.start), kNoRecord) << file.sample << " at " << file.start;
    }
  }
  messages_.clear();

  const std::string out = temp_.path() + "out/";
  std::filesystem::create_directory(out);
  testsupport::SmallTmpfs tmpfs(out, "64m");
  ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();
  window->_EditSelectAll_Action();
  AnswerMessage(false, "failing-disk-salvage-end.png");  // no renaming: the folder is opened
  TestHooks::AnswerNextDialog(String(out));
  window->PushButton1_Action(*window->Get<PushButton>("PushButton1"));
  ASSERT_TRUE(WaitFor([&] { return messages_.size() == 1 && !window->SalvageRuns(); }, 180000));
  const String report = messages_[0];
  EXPECT_TRUE(report.contains("not every file was salvaged whole")) << report;
  EXPECT_TRUE(report.contains("With unreadable blocks, written as zeros: ")) << report;

  const std::string folder = OutputFolder(out);
  ASSERT_FALSE(folder.empty());
  const auto salvaged = FilesByBytes(folder);
  const std::string bytes = testsupport::ReadFile(image);
  for (const auto& file : files) {
    if (damaged(file)) continue;
    EXPECT_NE(salvaged.find(bytes.substr(file.start, file.length)), salvaged.end())
        << file.sample << " at " << file.start << " did not come back whole";
  }
}

// A disk that stops answering in the middle of a scan ends it as incomplete,
// soon after its death, never as "Completed".
TEST_F(FailingDiskWindow, ADiskThatDiesMidScanEndsTheScanAsIncomplete) {
  const std::string image = temp_.path() + "disk.img";
  {
    delvescan::samples::ImageBuilder builder(image, 42);
    builder.noise(96ull << 20);
  }
  // Every read is slow, so the scan is still going when the disk dies.
  const String bsd = Attach(image, {"--slow=0+1000000000:5000", "--fail-delay-ms=5"});
  if (!skip_.empty()) GTEST_SKIP() << skip_;
  auto window = OpenWindow(bsd);
  ASSERT_TRUE(WaitFor([&] { return window->VolumeFormatKnown(); }));
  AnswerMessage(true, "failing-disk-scan-died.png");
  AnswerMessage(false);  // no saved results
  StartEntireScan(*window);
  ASSERT_TRUE(WaitFor([&] { return window->blocksread() > 0; })) << "no progress before the disk died";
  ASSERT_FALSE(messages_.size() > 0) << messages_[0];
  ASSERT_TRUE(disk_->command("die"));
  // The bound the tool is held to: ten seconds from the death to the end.
  EXPECT_TRUE(WaitFor([&] { return !window->executing; }, 10000)) << "the scan ran on after the disk died";
  ASSERT_TRUE(WaitFor([&] { return !messages_.empty(); }));
  EXPECT_TRUE(messages_[0].startsWith(ScanTexts::ScanIncomplete(String()))) << messages_[0];
  EXPECT_FALSE(messages_[0].startsWith(L::kCaption_Completed())) << messages_[0];
  EXPECT_TRUE(messages_[0].contains("stopped answering")) << messages_[0];
  EXPECT_EQ(window->BadBlocks(), 0) << "the dead disk's failed reads are no bad blocks met";
}

// Every read slow, a failed one costing 300 ms as on a dying disk, and the
// disk dies once two of six files are out. The salvage ends within seconds of
// the death with the tool's words, lists the files it did not get to, leaves
// no file of which nothing could be read, counts the dead disk's failures as
// no bad blocks and offers no renaming.
TEST_F(FailingDiskWindow, ADiskThatDiesMidSalvageEndsItSoonAfterAsIncomplete) {
  const std::string image = temp_.path() + "disk.img";
  // Files larger than the kernel reads ahead, so the disk dies while files
  // are still to be read whichever way they are read.
  const auto files = Plant(image, 6, 4000000);
  // Slow past the first mebibyte, which the window reads when it opens.
  const String bsd = Attach(image, {"--slow=2048+1000000000:50000", "--fail-delay-ms=300"});
  if (!skip_.empty()) GTEST_SKIP() << skip_;
  auto window = OpenWindow(bsd);
  ASSERT_TRUE(WaitFor([&] { return window->VolumeFormatKnown(); }, 30000));
  Found(*window, bsd, files);
  StartSalvage(*window, "failing-disk-salvage-died.png");
  ASSERT_TRUE(WaitFor([&] { return window->Salvage()->Begun() >= 3; }, 120000)) << "two files were not out";
  ASSERT_TRUE(disk_->command("die"));
  const auto died = Clock::now();
  // The bound the salvage is held to: ten seconds from the death to the end.
  EXPECT_TRUE(WaitFor([&] { return !window->SalvageRuns(); }, 10000)) << "the salvage ran on after the disk died";
  const double seconds = std::chrono::duration<double>(Clock::now() - died).count();
  ASSERT_TRUE(WaitFor([&] { return !window->SalvageRuns() && !messages_.empty(); }, 120000));
  std::cout << "The disk died; the salvage ended " << seconds << " s later, after " << disk_->counts().failed
            << " failed reads\n";
  const String report = messages_[0];
  EXPECT_TRUE(report.startsWith("The salvage was stopped: the disk the files are read from stopped answering"))
      << report;
  EXPECT_TRUE(report.contains("stopped answering: byte")) << "the tool's words: " << report;
  EXPECT_TRUE(report.contains("Not begun: ")) << report;
  EXPECT_TRUE(report.contains("PNG Image at byte " + gKestrelmoorGlobals1::Str_Num(files[5].start, ",#") + "."))
      << report;
  EXPECT_FALSE(report.contains(SalvageTexts::RenameQuestion())) << report;
  EXPECT_EQ(window->Salvage()->BadBlocks(), 0u) << "the dead disk's failed reads are no bad blocks met";
  ExpectNoFileHoldingNothing(report);
}

// Every sector of both files unreadable, the disk sound around them: the
// salvage completes, keeps no file of zeros, tells of both by their places,
// and offers no renaming of files of which nothing was salvaged.
TEST_F(FailingDiskWindow, FilesOfWhichNothingCouldBeReadLeaveNoFileAndNoRenameOffer) {
  const std::string image = temp_.path() + "disk.img";
  const auto files = Plant(image, 2, 200000);
  std::string bad;
  for (const auto& file : files)
    bad += (bad.empty() ? "" : ",") + std::to_string(file.start / kSector) + "+" +
           std::to_string((file.start + file.length + kSector - 1) / kSector - file.start / kSector);
  const String bsd = Attach(image, {"--bad=" + bad});
  if (!skip_.empty()) GTEST_SKIP() << skip_;
  auto window = OpenWindow(bsd);
  ASSERT_TRUE(WaitFor([&] { return window->VolumeFormatKnown(); }));
  Found(*window, bsd, files);
  StartSalvage(*window, "salvage-nothing-read.png");
  ASSERT_TRUE(WaitFor([&] { return !window->SalvageRuns() && !messages_.empty(); }, 120000));
  const String report = messages_[0];
  EXPECT_TRUE(report.startsWith("The salvage is finished, but not every file was salvaged whole.")) << report;
  EXPECT_TRUE(report.contains("Files salvaged: 0 of 2.")) << report;
  EXPECT_TRUE(report.contains("Nothing could be read of: PNG Image at byte " +
                              gKestrelmoorGlobals1::Str_Num(files[0].start, ",#") + ", PNG Image at byte " +
                              gKestrelmoorGlobals1::Str_Num(files[1].start, ",#") + "."))
      << report;
  EXPECT_FALSE(report.contains(SalvageTexts::RenameQuestion())) << report;
  EXPECT_FALSE(report.contains(L::kText_SalvageWantToRename())) << report;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out_))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " was kept";
  EXPECT_TRUE(TestHooks::DesktopOpens().empty()) << "no empty folder is shown";
}

// The loop device is detached after the files were found: the salvage ends
// at once with the tool's words, leaves no empty file, tells of both files,
// offers no renaming, and the message shows its last line whole.
TEST_F(FailingDiskWindow, ADeviceDetachedBeforeTheSalvageEndsItWithTheToolsWords) {
  const std::string image = temp_.path() + "disk.img";
  const auto files = Plant(image, 2, 200000);
  // Far above the devices other tests take, so that none takes it over once
  // it is detached.
  const String bsd = Attach(image, {}, 240 + getpid() % 16);
  if (!skip_.empty()) GTEST_SKIP() << skip_;
  auto window = OpenWindow(bsd);
  ASSERT_TRUE(WaitFor([&] { return window->VolumeFormatKnown(); }));
  Found(*window, bsd, files);
  const std::string node = loop_->path();
  const std::string size = "/sys/block/" + node.substr(node.rfind('/') + 1) + "/size";
  loop_->Detach();
  ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFile(size) == "0\n"; })) << node << " was not detached";

  int labelHeight = 0, needed = 0;
  TestHooks::AnswerNextModalOf<gDialogWindow>([&](gDialogWindow& dialog) {
    Ref<StaticText> label = dialog.Get<StaticText>("StaticText1");
    labelHeight = label->Height();
    needed = label->heightForWidth(label->Width());
    messages_.push_back(label->Text());
    QPointer<gDialogWindow> watched(&dialog);
    auto answer = [watched] {
      if (watched && !watched->IsClosed()) watched->Get<PushButton>("PushButton3", 1)->Push();
    };
    if (!OnX11()) return answer();
    GrabFromServerThen(dialog, [answer](const QImage& picture) {
      EXPECT_TRUE(!picture.isNull() && picture.save(ArtifactsDir() + "/salvage-device-detached.png"));
      answer();
    });
  });
  out_ = temp_.path() + "out/";
  std::filesystem::create_directory(out_);
  testsupport::SmallTmpfs tmpfs(out_, "16m");
  ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();
  TestHooks::AnswerNextDialog(String(out_));
  window->PushButton1_Action(*window->Get<PushButton>("PushButton1"));
  ASSERT_TRUE(WaitFor([&] { return !window->SalvageRuns() && !messages_.empty(); }, 60000));
  if (std::filesystem::exists("/sys/block/" + node.substr(node.rfind('/') + 1) + "/loop"))
    GTEST_SKIP() << node << " was taken by another program meanwhile";
  const String report = messages_[0];
  EXPECT_TRUE(report.startsWith("The salvage was stopped: the disk the files are read from stopped answering (\"" +
                                String(node) + " holds no medium any more (0 bytes)\")."))
      << report;
  // The tool was given the first file and could read nothing of it; the second it never got.
  EXPECT_TRUE(report.endsWith("Nothing could be read of: PNG Image at byte " +
                              gKestrelmoorGlobals1::Str_Num(files[0].start, ",#") + ".\rNot begun: PNG Image at byte " +
                              gKestrelmoorGlobals1::Str_Num(files[1].start, ",#") + "."))
      << report;
  EXPECT_FALSE(report.contains(SalvageTexts::RenameQuestion())) << report;
  EXPECT_GE(labelHeight, needed) << "the message's last line is cut off";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out_))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " was kept";
}

}  // namespace
