// The same-disk guard on real devices: file systems whose device number
// names no disk (btrfs, one device and a mirror of two), a loop device
// over a partition of another loop device, both ways, and a loop device over
// an image whose path now leads elsewhere. A salvage into a folder there is
// refused, and the scanned device keeps every byte. A folder whose mount goes
// while the salvage runs stops it, with nothing written onto the disk below.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <functional>

#include "SalvageWindowSupport.h"
#include "core/LanguageStrings.h"
#include "salvage/SalvageOutput.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/SmallTmpfs.h"

namespace {

namespace L = gKestrelmoorLanguageStrings;

int Shell(const std::string& commandLine) { return std::system(("(" + commandLine + ") >/dev/null 2>&1").c_str()); }

// A file system mounted (noatime: a look at a folder writes nothing) for the
// life of the object.
class Mount {
 public:
  Mount(const std::string& device, const std::string& folder, const std::string& type) : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = ::mount(device.c_str(), folder.c_str(), type.c_str(), MS_NOATIME, "") == 0;
  }
  ~Mount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// The device's bytes as they are on it now: written-back data, with the
// device's own cache dropped so that nothing stale is read.
std::string Sha256(const std::string& device) {
  ::sync();
  const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "unreadable";
  ::ioctl(fd, BLKFLSBUF, 0);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> buffer(1 << 20);
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) hash.addData(QByteArrayView(buffer.data(), n));
  ::close(fd);
  return hash.result().toHex().toStdString();
}

class SameDiskGuard : public salvagetest::SalvageWindowFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
    for (const char* program : {"mkfs.btrfs", "mkfs.ext4", "sfdisk"})
      if (Shell(std::string("command -v ") + program) != 0) {
        GTEST_SKIP() << program << " is not installed";
      }
    SalvageWindowFixture::SetUp();
  }

  // A loop device over a new image file of the given size in MiB.
  testsupport::LoopDevice& Loop(const std::string& name, int mebibytes, const std::string& table = "") {
    const std::string image = temp_.path() + name + ".img";
    std::ofstream(image).close();
    std::filesystem::resize_file(image, uint64_t(mebibytes) << 20);
    if (!table.empty()) {
      EXPECT_EQ(Shell("printf '" + table + "' | sfdisk -q '" + image + "'"), 0);
    }
    loops_.push_back(std::make_unique<testsupport::LoopDevice>(image));
    return *loops_.back();
  }

  // Salvages a found file of the device into folder: it must be refused as
  // lying on the scanned disk, with nothing made there and not one byte of
  // the device changed.
  void ExpectRefused(const std::string& device, const std::string& folder) {
    window_->rootDevicePath_ = [device](const String&) { return String(device); };
    window_->diskResolver_ = DiskIdentity::Resolver();
    window_->Process_FoundFile("jpg", "JPEG Image", 4096, 1000, String(device));
    window_->ShowFileCounts();
    window_->ListBox1()->SetSelected(window_->TypeRow("JPEG Image"), true);
    Write("gleanwell.script", {"ask #,0", "ask #,1", "ask #,2", "ask #,3", "ask #,4", "say #,5,1000", "ask #,0"});
    std::filesystem::create_directories(folder);
    const std::string before = Sha256(device);
    dialogs_.messages.clear();
    dialogs_.AnswerNext();
    TestHooks::AnswerNextDialog(String(folder));
    window_->PushButton1_Action(*window_->Get<PushButton>("PushButton1"));
    EXPECT_EQ(dialogs_.messages, (std::vector<String>{L::kText_CannotSaveToSalvagedDisk()}));
    EXPECT_FALSE(window_->SalvageRuns());
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing is made in the folder";
    EXPECT_EQ(Sha256(device), before) << device << " changed";
  }

  // A loop device with an ext4 on it, mounted at folder.
  testsupport::LoopDevice& Ext4(const std::string& name, int mebibytes, const std::string& folder,
                                std::vector<std::unique_ptr<Mount>>& mounts) {
    auto& loop = Loop(name, mebibytes);
    EXPECT_TRUE(loop.attached()) << loop.error();
    EXPECT_EQ(Shell("mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 " + loop.path()), 0);
    mounts.push_back(std::make_unique<Mount>(loop.path(), folder, "ext4"));
    EXPECT_TRUE(mounts.back()->mounted()) << folder;
    return loop;
  }

  std::vector<std::unique_ptr<testsupport::LoopDevice>> loops_;
};

TEST_F(SameDiskGuard, AFolderOnABtrfsOfTheScannedDeviceIsRefused) {
  auto& disk = Loop("btrfs", 128);
  ASSERT_TRUE(disk.attached()) << disk.error();
  ASSERT_EQ(Shell("mkfs.btrfs -q -f " + disk.path()), 0);
  const std::string root = temp_.path() + "btrfs/";
  {
    Mount mount(disk.path(), root, "btrfs");
    ASSERT_TRUE(mount.mounted());
    ASSERT_EQ(Shell("btrfs -q subvolume create '" + root + "subvolume'"), 0);
  }
  // Mounted afresh, so that nothing of the making is still being written.
  Mount mount(disk.path(), root, "btrfs");
  ASSERT_TRUE(mount.mounted());
  for (const char* folder : {"out", "subvolume/out"}) {
    SCOPED_TRACE(folder);
    ExpectRefused(disk.path(), root + folder);
  }
}

TEST_F(SameDiskGuard, AFolderOnABtrfsMirrorIsRefusedForEitherMember) {
  auto& first = Loop("first", 128);
  auto& second = Loop("second", 128);
  ASSERT_TRUE(first.attached() && second.attached()) << first.error() << second.error();
  ASSERT_EQ(Shell("mkfs.btrfs -q -f -m raid1 -d raid1 " + first.path() + " " + second.path()), 0);
  ASSERT_EQ(Shell("btrfs device scan " + first.path() + " " + second.path()), 0);
  const std::string root = temp_.path() + "mirror/";
  { Mount settle(first.path(), root, "btrfs"); }
  Mount mount(first.path(), root, "btrfs");
  ASSERT_TRUE(mount.mounted());
  for (const auto* member : {&first, &second}) {
    SCOPED_TRACE(member->path());
    ExpectRefused(member->path(), root + "out");
  }
}

// losetup over a partition: the loop device's bytes are the partition's.
TEST_F(SameDiskGuard, ALoopDeviceOverAPartitionIsThatPartitionBothWays) {
  auto& disk = Loop("disk", 64, "label: dos\\n1M,30M,83\\n");
  ASSERT_TRUE(disk.attached()) << disk.error();
  ASSERT_TRUE(disk.WaitForPartition(1));
  const std::string partition = disk.path() + "p1";
  ASSERT_EQ(Shell("mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 " + partition), 0);
  loops_.push_back(std::make_unique<testsupport::LoopDevice>(partition));
  auto& over = *loops_.back();
  ASSERT_TRUE(over.attached()) << over.error();
  {
    SCOPED_TRACE("a folder on the partition, the loop device over it scanned");
    Mount mount(partition, temp_.path() + "partition/", "ext4");
    ASSERT_TRUE(mount.mounted());
    ExpectRefused(over.path(), temp_.path() + "partition/out");
  }
  {
    SCOPED_TRACE("a folder on the loop device over the partition, the partition and its disk scanned");
    Mount mount(over.path(), temp_.path() + "over/", "ext4");
    ASSERT_TRUE(mount.mounted());
    ExpectRefused(partition, temp_.path() + "over/out");
    ExpectRefused(disk.path(), temp_.path() + "over/out");
  }
}

// A loop device names its file by device and inode; the path sysfs shows is
// only the text it was set up with, and may now lead to another file: a tmpfs
// mounted over the image's folder with a file of that name in it, or the
// image deleted and a link to a file on a tmpfs made in its place.
TEST_F(SameDiskGuard, ALoopDeviceIsFollowedToItsImageWhereverTheImagesPathNowLeads) {
  std::vector<std::unique_ptr<Mount>> mounts;
  const std::string scanned = temp_.path() + "scanned/";
  auto& disk = Ext4("scanned", 64, scanned, mounts);
  ASSERT_FALSE(HasFailure());
  const std::string decoys = temp_.path() + "decoys/";
  std::filesystem::create_directories(decoys);
  testsupport::SmallTmpfs decoyTmpfs(decoys, "1m");
  ASSERT_TRUE(decoyTmpfs.mounted()) << decoyTmpfs.error();
  std::ofstream(decoys + "inner.img") << "a decoy";

  struct Case {
    const char* name;
    std::function<std::unique_ptr<testsupport::SmallTmpfs>(const std::string& images)> redirect;
  } cases[] = {
      {"a tmpfs over the image's folder",
       [&](const std::string& images) {
         auto over = std::make_unique<testsupport::SmallTmpfs>(images, "1m");
         EXPECT_TRUE(over->mounted()) << over->error();
         std::ofstream(images + "inner.img") << "a decoy";
         return over;
       }},
      {"the image deleted, a link to a file elsewhere in its place",
       [&](const std::string& images) {
         std::filesystem::remove(images + "inner.img");
         std::filesystem::create_symlink(decoys + "inner.img", images + "inner.img");
         return std::unique_ptr<testsupport::SmallTmpfs>();
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string images = scanned + "images" + std::to_string(++n) + "/";
    std::filesystem::create_directories(images);
    ASSERT_EQ(Shell("truncate -s 16M '" + images +
                    "inner.img' && mkfs.ext4 -q -F -E "
                    "lazy_itable_init=0,lazy_journal_init=0 '" +
                    images + "inner.img'"),
              0);
    loops_.push_back(std::make_unique<testsupport::LoopDevice>(images + "inner.img"));
    ASSERT_TRUE(loops_.back()->attached()) << loops_.back()->error();
    const std::string inner = temp_.path() + "inner" + std::to_string(n) + "/";
    Mount mount(loops_.back()->path(), inner, "ext4");
    ASSERT_TRUE(mount.mounted());
    const auto over = c.redirect(images);
    ExpectRefused(disk.path(), inner + "out");
  }
}

// The chosen folder is a tmpfs over a folder of the scanned disk, where the
// day's salvage folder already waits below it; the tmpfs goes after the first
// file. Everything the salvage makes is made in the folder it checked, so the
// disk below gets nothing, and the salvage stops and says why.
TEST_F(SameDiskGuard, AFolderWhoseMountGoesMidSalvageStopsItWithNothingWrittenBelow) {
  std::vector<std::unique_ptr<Mount>> mounts;
  const std::string scanned = temp_.path() + "scanned/";
  auto& disk = Ext4("scanned", 64, scanned, mounts);
  ASSERT_FALSE(HasFailure());
  const std::string media = scanned + "media/";
  const QDateTime now = QDateTime::currentDateTime();
  for (const QDateTime& day : {now, now.addDays(1)})
    std::filesystem::create_directories(media + SalvageOutput::FolderName(day).toStdString());
  const std::string before = Sha256(disk.path());
  testsupport::SmallTmpfs tmpfs(media, "4m");
  ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();

  window_->rootDevicePath_ = [&disk](const String&) { return String(disk.path()); };
  window_->diskResolver_ = DiskIdentity::Resolver();
  for (uint64_t start : {4096, 8192, 12288})
    window_->Process_FoundFile("jpg", "JPEG Image", start, 1000, String(disk.path()));
  window_->ShowFileCounts();
  window_->ListBox1()->SetSelected(window_->TypeRow("JPEG Image"), true);
  const std::vector<std::string> whole{"ask #,2", "ask #,3", "ask #,4", "say #,5,1000"};
  std::vector<std::string> script{"ask #,0", "ask #,1"};
  script.insert(script.end(), whole.begin(), whole.end());
  script.push_back("await go");
  for (int file = 0; file < 2; ++file) {
    script.push_back("ask #,0");
    script.insert(script.end(), whole.begin(), whole.end());
  }
  script.push_back("ask #,0");
  Write("gleanwell.script", script);
  dialogs_.AnswerNext();
  TestHooks::AnswerNextDialog(String(media));
  window_->PushButton1_Action(*window_->Get<PushButton>("PushButton1"));
  ASSERT_TRUE(window_->SalvageRuns()) << (dialogs_.messages.empty() ? String() : dialogs_.messages[0]);
  ASSERT_TRUE(WaitFor([&] { return Read("gleanwell.in").size() >= 6; }, 20000)) << "the first file was not given";

  ASSERT_EQ(::umount2(media.c_str(), MNT_DETACH), 0);
  std::ofstream(tools_ + "go").close();
  ASSERT_TRUE(WaitFor([&] { return !window_->SalvageRuns() && !dialogs_.messages.empty(); }, 20000));
  EXPECT_TRUE(dialogs_.messages[0].contains("is not the folder")) << dialogs_.messages[0];
  for (const auto& entry : std::filesystem::recursive_directory_iterator(media))
    EXPECT_TRUE(entry.is_directory() && std::filesystem::is_empty(entry.path()))
        << entry.path() << " was made on the scanned disk";
  EXPECT_EQ(Sha256(disk.path()), before) << disk.path() << " changed";
}

// The tmpfs goes after the last file: the files went where the folder was,
// and nothing is offered to rename or shown at a path that now leads to the
// scanned disk.
TEST_F(SameDiskGuard, AFolderWhoseMountGoesAtTheEndIsNeitherRenamedNorShown) {
  TestHooks::RecordDesktopOpens(true);
  std::vector<std::unique_ptr<Mount>> mounts;
  const std::string scanned = temp_.path() + "scanned/";
  auto& disk = Ext4("scanned", 64, scanned, mounts);
  ASSERT_FALSE(HasFailure());
  const std::string media = scanned + "media/";
  std::filesystem::create_directories(media);
  const std::string before = Sha256(disk.path());
  testsupport::SmallTmpfs tmpfs(media, "4m");
  ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();

  window_->rootDevicePath_ = [&disk](const String&) { return String(disk.path()); };
  window_->diskResolver_ = DiskIdentity::Resolver();
  window_->Process_FoundFile("jpg", "JPEG Image", 4096, 1000, String(disk.path()));
  window_->ShowFileCounts();
  window_->ListBox1()->SetSelected(window_->TypeRow("JPEG Image"), true);
  Write("gleanwell.script", {"ask #,0", "ask #,1", "ask #,2", "ask #,3", "ask #,4", "say #,5,1000", "ask #,0"});
  dialogs_.AnswerNext();
  TestHooks::AnswerNextDialog(String(media));
  window_->PushButton1_Action(*window_->Get<PushButton>("PushButton1"));
  ASSERT_TRUE(WaitFor([&] { return !window_->SalvageRuns(); }, 20000));
  ASSERT_TRUE(dialogs_.messages.empty()) << "the end is told 500 ms after the tool's last answer";
  ASSERT_EQ(::umount2(media.c_str(), MNT_DETACH), 0);
  ASSERT_TRUE(WaitFor([&] { return !dialogs_.messages.empty(); }, 20000));
  EXPECT_TRUE(dialogs_.messages[0].contains("is not the folder")) << dialogs_.messages[0];
  EXPECT_TRUE(dialogs_.messages[0].contains("Files salvaged: 1 of 1.")) << dialogs_.messages[0];
  EXPECT_FALSE(dialogs_.messages[0].contains(L::kText_SalvageWantToRename())) << dialogs_.messages[0];
  EXPECT_TRUE(TestHooks::DesktopOpens().empty());
  EXPECT_TRUE(std::filesystem::is_empty(media));
  EXPECT_EQ(Sha256(disk.path()), before) << disk.path() << " changed";
}

// What the guard still lets through: a btrfs on one disk while another is
// scanned, and a tmpfs.
TEST_F(SameDiskGuard, AFolderOffTheScannedDiskIsAccepted) {
  auto& disk = Loop("btrfs", 128);
  auto& scanned = Loop("scanned", 8);
  ASSERT_TRUE(disk.attached() && scanned.attached()) << disk.error() << scanned.error();
  ASSERT_EQ(Shell("mkfs.btrfs -q -f " + disk.path()), 0);
  Mount mount(disk.path(), temp_.path() + "btrfs/", "btrfs");
  ASSERT_TRUE(mount.mounted());
  std::filesystem::create_directories(temp_.path() + "tmpfs/");
  testsupport::SmallTmpfs tmpfs(temp_.path() + "tmpfs/", "1m");
  ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();
  const DiskIdentity::Resolver resolver;
  for (const std::string& folder : {temp_.path() + "btrfs/", temp_.path() + "tmpfs/"})
    EXPECT_EQ(DiskIdentity::FolderPlacement(String(folder), String(scanned.path()), resolver),
              DiskIdentity::Placement::OtherDisk)
        << folder;
  EXPECT_EQ(DiskIdentity::FolderPlacement(String(temp_.path() + "tmpfs/"), String(disk.path()), resolver),
            DiskIdentity::Placement::OtherDisk);
}

}  // namespace
