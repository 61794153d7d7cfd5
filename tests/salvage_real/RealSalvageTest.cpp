// The whole road on a real disk, no stand-ins: a loop device's FAT32 and ext4
// partitions with deleted files are scanned by the scan window with the real
// tools, their files salvaged into tmpfs and renamed by the real renaming
// sibling, previewed in the real preview sibling and photographed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <set>

#include "RealDiskSupport.h"
#include "core/FileSystem.h"
#include "core/LanguageStrings.h"
#include "platform/gui/TestHooks.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/QtApplication.h"
#include "tests/support/SmallTmpfs.h"

namespace {

namespace L = gKestrelmoorLanguageStrings;
using realdisk::FilesByBytes;

// The siblings started here find their sockets and hand-off file in this
// program's own runtime folder, apart from every other test program's.
const testsupport::RuntimeFolder kRuntime{"lq-salvage-real-runtime"};

// One disk image serves the whole suite, since building it is slow work with many tools; each test
// gets its own temp folder, device namespace and dialog recorder. A test scans a partition with
// Scan, starts a salvage or a preview, and compares the resulting files with the bytes RealDisk
// kept in memory.
class RealSalvage : public ::testing::Test {
 protected:
  // A missing precondition is kept as text in skip_ rather than reported here, so that SetUp can
  // skip each test with the reason. After an early return folder_ and disk_ stay null, and no test
  // body gets to use them.
  static void SetUpTestSuite() {
    if (geteuid() != 0) {
      skip_ = "loop devices and mounts need root";
      return;
    }
    // The shell's "command -v" ends with 0 only when it finds the program, so the first one
    // missing is the one named.
    for (const char* program : {"sfdisk", "mkfs.fat", "mkfs.ext4", "mcopy", "partx"})
      if (realdisk::Shell(std::string("command -v ") + program) != 0) {
        skip_ = std::string(program) + " is not installed";
        return;
      }
    folder_ = new testsupport::TempFolder("lq-salvage-real");
    disk_ = new realdisk::RealDisk(folder_->path());
    // RealDisk reports a failed build step through error() and leaves it empty on success. An
    // image that could not be built therefore skips the tests instead of failing them.
    skip_ = disk_->error();
  }
  static void TearDownTestSuite() {
    // The siblings outlive the windows that started them, so they are ended here, picked out by
    // this program's runtime folder.
    realdisk::EndOurSiblings(kRuntime.path());
    // The disk goes before its folder: the loop device is still attached to the image file lying
    // in there. Deleting null pointers after a skipped setup does nothing.
    delete disk_;
    delete folder_;
    disk_ = nullptr;
    folder_ = nullptr;
  }

  void SetUp() override {
    testsupport::EnsureTestApplication();
    // GTEST_SKIP returns from SetUp, so nothing below is set up in a skipped test. TearDown still
    // runs then.
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    if (!scantest::HostToolsBuilt()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
    TestHooks::RecordDesktopOpens(true);
    // The same "dev/" path goes into the setting, the namespace and the lookup in Scan. All three
    // must agree, or the partition's node is not found under its name.
    const std::string devices = temp_.path() + "dev/";
    Settings::Override("DeviceDirectory", String(devices));
    space_ = std::make_unique<DeviceNamespace>(String(devices));
    space_->Start();
    space_->Refresh();

    // This also empties the list of drives, so Scan adds its record to a fresh one. The log goes
    // to temp_, where TearDown looks for it after a failure.
    realdisk::UseBuiltToolsLoggingTo(temp_.path());
  }

  void TearDown() override {
    if (HasFailure()) realdisk::PrintTheLogIn(temp_.path());
    for (Window* window : Window::OpenWindows()) window->Close();
    // space_ is null when SetUp skipped the test before making it.
    if (space_) space_->Stop();
    TestHooks::Reset();
    Settings::ClearOverrides();
    gKestrelmoorGlobals1::gCDBuild = false;
    // The log stream pointed into temp_, which ends with this fixture object, so it is reset
    // before that.
    gKestrelmoorGlobals1::logfilestream = FolderItem();
  }

  // Opens the scan window for partition n and scans it (free space where
  // the window offers it), answering the end of the scan.
  std::shared_ptr<TallowmereWindow> Scan(int n) {
    const String bsd = DeviceNamespace::BsdNameOfNode(String(disk_->Partition(n)), String(temp_.path() + "dev/"));
    // ASSERT macros need a function returning void, so this one records its failures with EXPECT
    // and goes on.
    EXPECT_FALSE(bsd.empty());
    // The kernel gives this size in units of 512 bytes whatever the device's block size. The 80
    // MiB partition reads 163840, and 163840 * 512 = 83886080 bytes. stoull stops at the line end
    // after the digits.
    const std::string sectors = testsupport::ReadFile(
        "/sys/class/block/" + std::filesystem::path(disk_->Partition(n)).filename().string() + "/size");
    auto record = std::make_shared<gTypeValueClass>(bsd);
    record->SetProperty("Size", String::FromUInt(std::stoull(sectors) * 512));
    record->SetProperty("Preferred Block Size", "512");
    record->SetProperty("Drive Title", "Salvage Stick");
    record->SetProperty("Mounted", "false");
    record->SetProperty("IOMediaIcon", "Removable.icns");
    // The window is given only the device's name, so the record with its size and title must be in
    // the list before the window is constructed.
    gDriveFunctions::Drives().AddItem(record);

    auto window = Window::New<TallowmereWindow>();
    EXPECT_TRUE(window->Constructor(bsd));
    EXPECT_TRUE(WaitFor([&] { return window->VolumeFormatKnown(); }));
    // Both answers are queued before the button is pressed and are used up in this order.
    dialogs_.AnswerNext(true);   // "Completed"
    dialogs_.AnswerNext(false);  // no saved results
    window->Get<PushButton>("PushButton3")->Push();
    // Two messages alone are not enough: the window must also have stopped executing before a test
    // starts a salvage or preview on it.
    EXPECT_TRUE(WaitFor([&] { return dialogs_.messages.size() == 2 && !window->executing; }, 180000));
    // Cleared so that the tests count only their own messages; SalvageAll waits for an exact
    // number.
    dialogs_.messages.clear();
    return window;
  }

  // Salvages every found file into folder; answers the question at the end.
  void SalvageAll(TallowmereWindow& window, const std::string& folder, bool rename, size_t messages = 1) {
    // The answers are queued before the press, because the folder is asked for as part of the
    // button's action. The rename answer waits for the question that ends the salvage.
    window._EditSelectAll_Action();
    dialogs_.AnswerNext(rename);
    TestHooks::AnswerNextDialog(String(folder));
    window.PushButton1_Action(*window.Get<PushButton>("PushButton1"));
    EXPECT_TRUE(WaitFor([&] { return dialogs_.messages.size() == messages; }, 120000));
  }

  // The path ends in "/", so callers can append to it, and is empty when no such folder was made.
  static std::string OutputFolder(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().starts_with("Salvage ")) return entry.path().string() + "/";
    return std::string();
  }

  // Only the top level is listed, and the set makes the comparison independent of the order the
  // directory is read in.
  static std::set<std::string> Folders(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_directory()) names.insert(entry.path().filename().string());
    return names;
  }

  static inline std::string skip_;
  static inline testsupport::TempFolder* folder_ = nullptr;
  static inline realdisk::RealDisk* disk_ = nullptr;
  // Declared before space_ and therefore destroyed after it, so the namespace never outlives the
  // folder it was given.
  testsupport::TempFolder temp_{"lq-salvage-real-run"};
  std::unique_ptr<DeviceNamespace> space_;
  scantest::DialogRecorder dialogs_;
};

TEST_F(RealSalvage, TheDeletedFilesOfAFat32PartitionComeBackWholeAndAreRenamed) {
  auto window = Scan(1);
  EXPECT_TRUE(window->Get<RadioButton>("RadioButton1", 0)->Value()) << "a free-space scan";
  // Exactly the four deleted files: kept.txt, which was not deleted, must not add a fifth.
  ASSERT_EQ(window->Files().Count(), disk_->Fat().size());

  const std::string out = temp_.path() + "out/";
  std::filesystem::create_directory(out);
  // The mount covers the folder just created, so the output lies in memory, apart from the scanned
  // disk. It is unmounted when the test body ends.
  testsupport::SmallTmpfs tmpfs(out, "64m");
  ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();
  SalvageAll(*window, out, true);
  const std::string folder = OutputFolder(out);
  ASSERT_FALSE(folder.empty());
  // How many files went where, then the rename offer.
  const std::string shown = folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
  // Comparing the whole list also proves that no other message came.
  EXPECT_EQ(dialogs_.messages,
            (std::vector<String>{String::FromUInt(disk_->Fat().size()) + " files were salvaged into " + String(shown) +
                                 ".\r\r" + L::kText_SalvageWantToRename()}));
  // Four files but three folders, as both noisy pictures share one.
  EXPECT_EQ(Folders(folder), (std::set<std::string>{"JPEG Image", "PDF Document", "PNG Image"}));
  // The renaming sibling names the report after its title.
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(folder + "PDF Document/Harbour Report.pdf"); }, 30000))
      << "renamed files: " << testsupport::ReadFile(temp_.path() + "log.txt").size();
  // Read only after the awaited rename, so that the report is not renamed between being listed and
  // being read.
  const auto salvaged = FilesByBytes(folder);
  // The multimap keeps files of equal content apart, so a file salvaged twice would raise the
  // count above four.
  EXPECT_EQ(salvaged.size(), disk_->Fat().size());
  for (const auto& original : disk_->Fat()) {
    // The original names are not kept by a salvage, so each file is looked up by its content. One
    // differing or missing byte and it is not found.
    const auto found = salvaged.find(original.bytes);
    ASSERT_NE(found, salvaged.end()) << original.name << " did not come back whole";
    EXPECT_TRUE(found->second.starts_with(original.type + "/")) << found->second;
  }
}

TEST_F(RealSalvage, TheDeletedFilesOfAnExt4PartitionComeBackWhole) {
  auto window = Scan(2);
  // Only FAT and HFS+ free space can be mapped: the whole partition is scanned.
  EXPECT_FALSE(window->Get<RadioButton>("RadioButton1", 0)->Enabled());
  const std::string out = temp_.path() + "out/";
  std::filesystem::create_directory(out);
  testsupport::SmallTmpfs tmpfs(out, "64m");
  ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();
  SalvageAll(*window, out, false);
  const std::string folder = OutputFolder(out);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(TestHooks::DesktopOpens(), (std::vector<String>{String(folder.substr(0, folder.size() - 1))}))
      << "Cancel opens the output folder";
  const auto salvaged = FilesByBytes(folder);
  // Unlike on FAT, the number of files is not checked: the whole partition is scanned, and only
  // the deleted files must be among the results.
  for (const auto& original : disk_->Ext4()) {
    const auto found = salvaged.find(original.bytes);
    ASSERT_NE(found, salvaged.end()) << original.name << " did not come back whole";
    // Without renaming the files keep their numbered names, such as "JPEG Image/File1.jpg".
    EXPECT_TRUE(found->second.starts_with(original.type + "/File")) << found->second;
  }
}

TEST_F(RealSalvage, AFolderOnAnotherPartitionOfTheScannedDiskIsRefused) {
  auto window = Scan(1);
  // Partition 2 is a different file system but lies on the same loop device as the scanned
  // partition 1, so comparing partitions alone would not refuse it.
  realdisk::Mount ext4(disk_->Partition(2), temp_.path() + "ext4", "ext4");
  ASSERT_TRUE(ext4.mounted());
  dialogs_.AnswerNext();
  window->_EditSelectAll_Action();
  TestHooks::AnswerNextDialog(String(temp_.path() + "ext4"));
  window->PushButton1_Action(*window->Get<PushButton>("PushButton1"));
  // Checked without waiting: the refusal must come within the button's action.
  EXPECT_EQ(dialogs_.messages, (std::vector<String>{L::kText_CannotSaveToSalvagedDisk()}));
  EXPECT_FALSE(window->SalvageRuns());
  EXPECT_TRUE(OutputFolder(temp_.path() + "ext4").empty());
}

TEST_F(RealSalvage, AFullOutputDiskStopsTheSalvageWithTheCompleteFilesIntact) {
  auto window = Scan(1);
  const std::string out = temp_.path() + "small/";
  std::filesystem::create_directory(out);
  // Each noisy picture holds 450 * 450 * 3 = 607,500 bytes of noise. The small JPEG and PDF and
  // one picture fit into 1,048,576 bytes, a second picture does not, so the fourth file is the one
  // cut short.
  testsupport::SmallTmpfs tmpfs(out, "1m");
  ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();
  SalvageAll(*window, out, false);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  const String message = dialogs_.messages[0];
  EXPECT_TRUE(message.startsWith(L::kText_InsufficientSpaceOnThisDisk())) << message;
  EXPECT_TRUE(message.contains("Files salvaged: 3 of 4.")) << message;
  EXPECT_TRUE(message.contains("Incomplete: PNG Image/File4.png.")) << message;
  EXPECT_FALSE(window->gAuthenticatedShell3.IsRunning()) << "the tool was stopped at once";
  const std::string folder = OutputFolder(out);
  const auto salvaged = FilesByBytes(folder);
  // The files were copied to the empty partition in the order of Fat(), so its first three entries
  // are the ones salvaged before the space ran out.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NE(salvaged.find(disk_->Fat()[i].bytes), salvaged.end()) << disk_->Fat()[i].name << " is not whole";
}

TEST_F(RealSalvage, AFoundPictureAndAFoundPdfShowInThePreview) {
  auto window = Scan(1);
  const std::string temporary = gKestrelmoorGlobals1::FS_TempFolder().POSIXPath().toStdString() + "/";
  for (const char* type : {"JPEG Image", "PDF Document"}) {
    SCOPED_TRACE(type);
    RecordId id = kNoRecord;
    // The FAT partition holds one JPEG and one PDF, so at most one record matches either type.
    for (RecordId each : window->Files())
      if (window->Files().Type(each) == String(type)) id = each;
    ASSERT_NE(id, kNoRecord);
    window->StartPreview(id);
    // Waits for the preview file itself, whole: the hand-off to the preview
    // sibling may come and go between two looks of a loaded machine, the
    // file stays.
    const auto& original = disk_->Fat()[std::string(type) == "JPEG Image" ? 0 : 1];
    const bool previewed = WaitFor([&] {
      // With an error code, a folder that cannot be opened counts as "not yet" instead of throwing
      // out of the wait.
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(temporary, error))
        if (entry.path().filename().string().starts_with(window->PreviewOwner().bytes()) &&
            testsupport::ReadFile(entry.path()) == original.bytes)
          return true;
      return false;
    });
    ASSERT_TRUE(previewed) << "no preview file holds the found file";
    // The hand-off file disappearing is the sign that the sibling has read it.
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(temporary + "path.txt"); }))
        << "the preview sibling never took the hand-off";
    // Only the screenshot needs X11; the checks above have already run on other platforms.
    if (!OnX11()) continue;
    // Nothing tells when the sibling has finished drawing, so it is simply given time before the
    // whole screen is grabbed.
    Spin(2500);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString name = std::string(type) == "JPEG Image" ? "salvage-preview-jpeg.png" : "salvage-preview-pdf.png";
    EXPECT_TRUE(screen.save(ArtifactsDir() + "/" + name));
  }
  // Taken before the window closes, as the files are looked up by this prefix afterwards.
  const std::string owner = window->PreviewOwner().toStdString();
  window->Close();
  for (const auto& entry : std::filesystem::directory_iterator(temporary))
    EXPECT_FALSE(entry.path().filename().string().starts_with(owner)) << entry.path();
}

}  // namespace
