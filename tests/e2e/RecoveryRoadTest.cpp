// The whole road as a user walks it, with the real application started in
// this process on an X server and every window answered as a person would
// click: a disk image with an MBR, a FAT32 and an ext4 partition whose
// deleted files are known by their sha256 is attached read-only as a loop
// device; the main window lists it, the FAT32 partition is explored and its
// free space scanned byte by byte, the results list shows the deleted files
// by type, a picture is previewed, every file is salvaged into a tmpfs and
// renamed from its metadata, the results are saved and imported into a new
// scan window, and the ext4 partition's entire-device scan finds its deleted
// files too. Once more in normal mode as an ordinary account through the
// real sudo (UserRoad.cpp). The device is the same, byte for byte,
// afterwards. Each step is photographed into the artefacts folder
// (e2e-*.png).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "ui/scan/TallowmereWindow.h"
#include "platform/gui/TestHooks.h"
#include "tests/e2e/RecoveryImage.h"
#include "tests/e2e/RoadSteps.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/QtApplication.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThrowawayAccount.h"

namespace fs = std::filesystem;

namespace {

// This run's own private runtime folder (previews, the siblings' sockets,
// the device folder), chosen before anything asks for it, so the siblings it
// starts are its own and go with it.
const bool kOwnRuntimeFolder = testsupport::BeforeQtApplication([] {
  static testsupport::TempFolder runtime("lq-e2e-runtime");
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
  // The administrator password stays in this process's memory.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
});

class RecoveryRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureTestApplication();
    ASSERT_TRUE(testsupport::AdoptOrphans());
    if (!OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    if (qEnvironmentVariableIsEmpty("LQ_HOSTTOOLS_DIR"))
      GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    std::string skip, error;
    auto image = e2e::BuildRecoveryImage(temp_.path(), 2, &skip, &error);
    if (!image && !skip.empty()) {
      GTEST_SKIP() << skip;
    }
    ASSERT_TRUE(image) << error;
    image_ = std::move(*image);

    loop_ = std::make_unique<testsupport::LoopDevice>(image_.path, /*readOnly=*/true);
    if (!loop_->attached()) {
      GTEST_SKIP() << "no loop device: " << loop_->error();
    }
    ASSERT_TRUE(loop_->WaitForPartition(1) && loop_->WaitForPartition(2)) << "no partitions on " << loop_->path();
    deviceSha_ = e2e::Sha256OfFile(loop_->path());
    ASSERT_FALSE(deviceSha_.empty()) << "cannot read " << loop_->path();
    e2e::PrepareFreshRun(temp_.path());
  }

  void TearDown() override {
    e2e::EndRun();
    if (loop_ && loop_->attached() && !deviceSha_.empty()) {
      EXPECT_EQ(e2e::Sha256OfFile(loop_->path()), deviceSha_) << "the source device changed";
    }
    loop_.reset();
  }

  // Every deleted file of the partition is among the ranges, whose bytes on
  // the device are that file's.
  void ExpectDeletedFilesFound(const std::vector<std::pair<uint64_t, uint64_t>>& ranges, const std::string& partition,
                               const std::string& node) {
    std::set<std::string> found;
    for (const auto& [start, length] : ranges) found.insert(e2e::Sha256OfRange(node, start, length));
    for (const e2e::ManifestFile& file : image_.Deleted(partition))
      EXPECT_TRUE(found.count(file.sha256))
          << partition << ": " << file.path << " (" << file.size << " bytes) was not found whole";
  }
  void ExpectDeletedFilesFound(TallowmereWindow& window, const std::string& partition, const std::string& node) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (RecordId id : window.Files()) ranges.emplace_back(window.Files().Start(id), window.Files().Length(id));
    ExpectDeletedFilesFound(ranges, partition, node);
  }

  // Salvages every file of the window into a small tmpfs of its own.
  void SalvageAll(TallowmereWindow& window, const std::string& partition, const std::string& shot) {
    const std::string out = temp_.path() + "salvaged-" + partition + "/";
    fs::create_directory(out);
    testsupport::SmallTmpfs tmpfs(out, "64m");
    ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();
    e2e::SalvageAll(window, out, image_.Deleted(partition), shot);
  }

  testsupport::TempFolder temp_{"lq-e2e"};
  e2e::RecoveryImage image_;
  std::unique_ptr<testsupport::LoopDevice> loop_;
  std::string deviceSha_;
};

TEST_F(RecoveryRoad, DeletedFilesAreFoundOnBothPartitionsOfAReadOnlyLoopDevice) {
  const std::string fatNode = loop_->path() + "p1", extNode = loop_->path() + "p2";
  e2e::RunApplication([&] {
    const String disk = e2e::BsdName(loop_->path()), fat = e2e::BsdName(fatNode), ext = e2e::BsdName(extNode);
    ASSERT_FALSE(disk.empty() || fat.empty() || ext.empty()) << "the device folder does not name " << loop_->path();
    ASSERT_TRUE(e2e::MainWindowLists({disk, fat, ext}))
        << "the main window does not list " << disk << " and its partitions; it lists: " << e2e::ListedDevices();

    // The FAT32 partition: free space, byte by byte, the results saved at
    // the end of the scan.
    TallowmereWindow* fatWindow = e2e::Explore(fat, "01-main-window-fat32-chosen");
    ASSERT_NE(fatWindow, nullptr);
    e2e::Shot(*fatWindow, "02-scan-window");
    const std::string saved = temp_.path() + "fat32 results.dat";
    e2e::Scan(*fatWindow, /*entireDevice=*/false, /*byteByByte=*/true, "03-free-space-scan", saved);
    if (HasFatalFailure()) return;
    ExpectDeletedFilesFound(*fatWindow, "fat32", fatNode);

    // One type folder per kind, counting the deleted files of that kind.
    const auto deleted = image_.Deleted("fat32");
    const auto counts = e2e::TypeCounts(*fatWindow);
    int listed = 0;
    for (const auto& [type, count] : counts) listed += count;
    EXPECT_EQ(listed, static_cast<int>(fatWindow->Files().Count()));
    EXPECT_EQ(fatWindow->Files().Count(), deleted.size()) << "free space holds exactly the deleted files";
    std::map<std::string, int> byExtension;
    for (const auto& file : deleted) ++byExtension[file.extension];
    EXPECT_EQ(counts.size(), byExtension.size()) << "one type folder per kind";
    for (const auto& [type, count] : counts) EXPECT_EQ(count, 2) << type;
    const int jpegRow = fatWindow->TypeRow("JPEG Image");
    ASSERT_GE(jpegRow, 0);
    fatWindow->ListBox1()->SetExpanded(jpegRow, true);
    Spin(300);
    e2e::Shot(*fatWindow, "04-results-by-type");

    // Preview one picture, then salvage them all.
    e2e::Preview(*fatWindow, jpegRow + 1, "05-preview-of-a-picture");
    if (HasFatalFailure()) return;
    SalvageAll(*fatWindow, "fat32", "06-salvaged-and-renamed");
    if (HasFatalFailure()) return;

    // A new scan window of the partition imports the saved results: the
    // same records, and no question: they are this device's.
    TallowmereWindow* importWindow = e2e::Explore(fat, "07-main-window-fat32-again");
    ASSERT_NE(importWindow, nullptr);
    const std::vector<String> asked = e2e::Import(*importWindow, saved);
    EXPECT_TRUE(asked.empty()) << "the import asked something";
    EXPECT_EQ(e2e::Records(*importWindow), e2e::Records(*fatWindow));
    EXPECT_EQ(e2e::TypeCounts(*importWindow), counts);
    importWindow->ListBox1()->SetExpanded(importWindow->TypeRow("PDF Document"), true);
    Spin(300);
    e2e::Shot(*importWindow, "08-imported-results");
    e2e::ScreenShot("08-imported-results-screen");

    // The ext4 partition: its entire device, block by block.
    TallowmereWindow* extWindow = e2e::Explore(ext, "09-main-window-ext4-chosen");
    ASSERT_NE(extWindow, nullptr);
    e2e::Scan(*extWindow, /*entireDevice=*/true, /*byteByByte=*/false, "10-entire-device-scan");
    if (HasFatalFailure()) return;
    ExpectDeletedFilesFound(*extWindow, "ext4", extNode);
    e2e::Shot(*extWindow, "11-ext4-results");
  });
}

// Where the password may have gone: files (a preferences file, a log, a
// saved result), other processes' arguments and environments.
bool FileHolds(const QString& path, const QByteArray& secret) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.readAll().contains(secret);
}

std::vector<std::string> FilesHolding(const QString& folder, const QByteArray& secret) {
  std::vector<std::string> holders;
  if (QFileInfo(folder).isFile()) {
    if (FileHolds(folder, secret)) holders.push_back(folder.toStdString());
    return holders;
  }
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    if (FileHolds(path, secret)) holders.push_back(path.toStdString());
  }
  return holders;
}

std::vector<std::string> ProcessesHolding(const std::string& secret) {
  std::vector<std::string> holders;
  for (int pid : testsupport::AllProcesses())
    for (const char* what : {"cmdline", "environ"})
      if (testsupport::ProcText(pid, what).find(secret) != std::string::npos)
        holders.push_back(std::string(what) + " of " + testsupport::CommandLineOf(pid));
  return holders;
}

// Live processes of an account (an ended one waiting to be collected by
// the program that adopted it is no longer running).
std::vector<int> ProcessesOf(uid_t uid) {
  std::vector<int> owned;
  for (int pid : testsupport::AllProcesses()) {
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0 || info.st_uid != uid) continue;
    const std::string stat = testsupport::ProcText(pid, "stat");
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
    owned.push_back(pid);
  }
  return owned;
}

// What udev would have noted of the devices, for a machine without it: an
// ordinary account cannot open a disk, so the device list reads what a disk
// holds from the udev database on a desktop. Nothing is written where udev
// runs; what was written is removed.
class UdevEntries {
 public:
  explicit UdevEntries(const std::vector<std::string>& nodes) {
    if (fs::exists("/run/udev/control")) return;
    std::error_code error;
    if (!fs::exists(kFolder)) {
      made_ = fs::exists("/run/udev") ? std::vector<fs::path>{kFolder} : std::vector<fs::path>{kFolder, "/run/udev"};
      fs::create_directories(kFolder, error);
    }
    for (const std::string& node : nodes) {
      struct stat info {};
      if (::stat(node.c_str(), &info) != 0) continue;
      QProcess blkid;
      blkid.start("blkid", {"-p", "-o", "udev", QString::fromStdString(node)});
      blkid.waitForFinished(10000);
      std::string entry;
      for (const QByteArray& line : blkid.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) entry += "E:" + line.toStdString() + "\n";
      const fs::path file =
          kFolder / ("b" + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)));
      std::ofstream(file) << entry;
      written_.push_back(file);
    }
  }
  ~UdevEntries() {
    std::error_code error;
    for (const fs::path& file : written_) fs::remove(file, error);
    for (const fs::path& folder : made_) fs::remove(folder, error);  // only when empty
  }

 private:
  inline static const fs::path kFolder = "/run/udev/data";
  std::vector<fs::path> written_, made_;
};

// A copy of a file or folder (links kept as links) the account can read.
void CopyForAll(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::permissions(to, fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::add);
}

// The road as an ordinary account runs every step of its own bounded; all
// of them of one start together on a busy machine take no longer than this.
constexpr int kUserRoadMs = 30 * 60 * 1000;

TEST_F(RecoveryRoad, NormalModeAsAnAccountThatTypesItsPasswordOnce) {
  const QString password = "Lq-e2e-Wq48tZ";
  testsupport::ThrowawayAccount account("lqe2e", password);
  if (!account.skipReason().empty()) GTEST_SKIP() << account.skipReason();
  ASSERT_TRUE(account.ready()) << account.error();
  const std::string home = account.home().toStdString() + "/";
  auto own = [&](const std::string& path) {
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all);
    return ::chown(path.c_str(), account.uid(), account.gid()) == 0;
  };
  ASSERT_TRUE(own(home + "runtime") && own(home + "artifacts") && own(home + "salvage"));
  // Salvaged into a tmpfs of the account's: another disk than the device's.
  testsupport::SmallTmpfs salvageTo(home + "salvage", "64m");
  ASSERT_TRUE(salvageTo.mounted()) << salvageTo.error();
  ASSERT_TRUE(own(home + "salvage"));
  fs::copy_file(image_.manifest, home + "manifest.tsv");
  ASSERT_EQ(::chown((home + "manifest.tsv").c_str(), account.uid(), account.gid()), 0);

  const UdevEntries udev({loop_->path(), loop_->path() + "p1", loop_->path() + "p2"});

  // The program, its tools and the stand-ins where the account can run them
  // (the build folder may lie where it cannot).
  testsupport::TempFolder programs("lq-e2e-programs");
  fs::permissions(programs.folder(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const std::string resources = qEnvironmentVariable("LQ_RESOURCES_DIR").toStdString();
  const std::string hosttools = qEnvironmentVariable("LQ_HOSTTOOLS_DIR").toStdString();
  CopyForAll(QCoreApplication::applicationDirPath().toStdString() + "/e2e_user_road", programs / "e2e_user_road");
  CopyForAll(resources, programs / "Resources");
  CopyForAll(hosttools, programs / "hosttools-bin");

  // Its own X server, where no other test program's window takes the focus.
  QProcessEnvironment environment;
  environment.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
  environment.insert("HOME", account.home());
  environment.insert("LANG", "C.UTF-8");
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home + "runtime"));
  environment.insert("LQ_RESOURCES_DIR", QString::fromStdString(programs / "Resources/"));
  environment.insert("LQ_HOSTTOOLS_DIR", QString::fromStdString(programs / "hosttools-bin"));
  environment.insert("LQ_ARTIFACTS_DIR", QString::fromStdString(home + "artifacts"));
  environment.insert("LQ_E2E_DEVICE", QString::fromStdString(loop_->path()));
  environment.insert("LQ_E2E_RECORDS", QString::fromStdString(home + "records.txt"));
  environment.insert("LQ_E2E_MANIFEST", QString::fromStdString(home + "manifest.tsv"));
  environment.insert("LQ_E2E_SALVAGE_TO", QString::fromStdString(home + "salvage/"));

  // Each start of the application is a run of the program of its own, the
  // password typed into its dialog. While one runs, no process shows the
  // password in its arguments or environment. Each of its steps has its own
  // bound and says why when it gives up; this one only catches a road that
  // hangs outside them.
  std::set<std::string> shown;
  for (const char* start : {"UserRoad.ScanPreviewSalvageAndSave", "UserRoad.ImportAfterARestart"}) {
    SCOPED_TRACE(start);
    QProcess road;
    road.setProcessChannelMode(QProcess::MergedChannels);
    road.setProcessEnvironment(environment);
    road.setWorkingDirectory(account.home());
    road.start("/usr/sbin/runuser", {"-u", account.name(), "--", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                                     QString::fromStdString(programs / "e2e_user_road"), "--gtest_color=no",
                                     QString("--gtest_filter=") + start});
    ASSERT_TRUE(road.waitForStarted(10000));
    road.write(password.toUtf8() + "\n");
    road.closeWriteChannel();
    QElapsedTimer running;
    running.start();
    while (!road.waitForFinished(250) && running.elapsed() < kUserRoadMs)
      for (const std::string& holder : ProcessesHolding(password.toStdString())) shown.insert(holder);
    if (road.state() != QProcess::NotRunning) {
      ADD_FAILURE() << "the road as " << account.name().toStdString() << " did not end within " << kUserRoadMs / 60000
                    << " min; its output so far:\n"
                    << road.readAll().toStdString();
      road.kill();
      road.waitForFinished(10000);
    }
    const QString output = QString::fromUtf8(road.readAll());
    EXPECT_EQ(road.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(road.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains(password)) << "the password is in the program's output";
    if (HasFailure()) break;
  }
  for (const std::string& holder : shown) ADD_FAILURE() << "the password is in the " << holder;

  // Every deleted file of the FAT32 partition was found whole.
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  std::ifstream records(home + "records.txt");
  for (uint64_t start = 0, length = 0; records >> start >> length;) ranges.emplace_back(start, length);
  EXPECT_EQ(ranges.size(), image_.Deleted("fat32").size());
  ExpectDeletedFilesFound(ranges, "fat32", loop_->path() + "p1");

  // Nothing of the run is left: no process of the account or adopted from
  // it, the password in no file it could have written.
  EXPECT_TRUE(WaitFor([&] { return ProcessesOf(account.uid()).empty(); }, 10000));
  for (int pid : ProcessesOf(account.uid())) ADD_FAILURE() << "left running: " << testsupport::CommandLineOf(pid);
  for (int pid : testsupport::ChildrenOf(getpid())) {
    ADD_FAILURE() << "left running: " << testsupport::CommandLineOf(pid);
    testsupport::EndProcess(pid);
  }
  const QByteArray secret = password.toUtf8();
  QStringList folders{account.home(), QString::fromStdString(programs.folder())};
  for (const QFileInfo& entry : QDir("/tmp").entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    if (entry.ownerId() == account.uid()) folders << entry.filePath();
  for (const QString& folder : folders)
    for (const std::string& holder : FilesHolding(folder, secret)) ADD_FAILURE() << "the password is in " << holder;
  for (const auto& shot : fs::directory_iterator(home + "artifacts"))
    fs::copy_file(shot.path(), ArtifactsDir().toStdString() + "/" + shot.path().filename().string(),
                  fs::copy_options::overwrite_existing);
}

}  // namespace
