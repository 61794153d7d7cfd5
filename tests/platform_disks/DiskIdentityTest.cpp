// Which disks a folder and a device rest on, from a sysfs tree and a mount
// table of our own: partitions, a mapped volume, an md array, a loop device
// over a file (known by what the loop device reports, its path only where it
// still leads to that file), and file systems without a block device.
#include "platform/DiskIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "tests/hosttools/FakeSysfs.h"
#include "tests/support/TempFolder.h"

namespace {

using DiskIdentity::DeviceNumber;
using DiskIdentity::FileIdentity;
using DiskIdentity::LoopBacking;
using DiskIdentity::Placement;
using hosttest::FakeSysfs;

class DiskIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_.AddDisk("sda", 1 << 21, "1");
    sys_.AddPartition("sda", "sda1", 1, 1 << 20);
    sys_.AddPartition("sda", "sda2", 2, 1 << 19);
    sys_.AddDisk("sdb", 1 << 21, "2");
    sys_.AddPartition("sdb", "sdb1", 1, 1 << 20);
    sys_.AddDisk("sdc", 1 << 21, "3");
    sys_.AddPartition("sdc", "sdc1", 1, 1 << 20);
    sys_.AddPartition("sdc", "sdc2", 2, 1 << 19);
    sys_.AddDisk("sdd", 1 << 21, "4");
    sys_.AddPartition("sdd", "sdd1", 1, 1 << 20);
    // A logical volume on sda2, an array of sdb1 and sdc1, a loop device
    // (with a partition) over an image file lying on sdd1.
    Members(sys_.AddDisk("dm-0", 1 << 19, "5"), {"sda2"});
    Members(sys_.AddDisk("md0", 1 << 20, "6"), {"sdb1", "sdc1"});
    FakeSysfs::Write(sys_.AddDisk("loop0", 1 << 18, "7") + "loop/backing_file", "/images/disk.img (deleted)\n");
    sys_.AddPartition("loop0", "loop0p1", 1, 1 << 17);
    // A loop device over a partition (losetup /dev/sdb1), one more over a
    // file, and three disks of their own for a btrfs mirror and a one-device
    // btrfs.
    FakeSysfs::Write(sys_.AddDisk("loop1", 1 << 18, "8") + "loop/backing_file", "/dev/sdb1\n");
    FakeSysfs::Write(sys_.AddDisk("loop2", 1 << 18, "9") + "loop/backing_file", "/images/other.img\n");
    sys_.AddDisk("sde", 1 << 21, "10");
    sys_.AddDisk("sdf", 1 << 21, "11");
    sys_.AddDisk("sdg", 1 << 21, "12");
    for (const auto& [fsid, members] :
         std::map<std::string, std::vector<std::string>>{{"1111", {"sde", "sdf"}}, {"2222", {"sdg"}}})
      for (const std::string& member : members) {
        std::filesystem::create_directories(sys_.sys() + "fs/btrfs/" + fsid + "/devices");
        std::filesystem::create_symlink(std::filesystem::canonical(sys_.sys() + "class/block/" + member),
                                        sys_.sys() + "fs/btrfs/" + fsid + "/devices/" + member);
      }
    IndexByNumber();

    // Where each folder's file system lives.
    fileSystems_ = {{"/out/sda1", Number("sda1")},
                    {"/out/dm", Number("dm-0")},
                    {"/out/md", Number("md0")},
                    {"/out/sdc2", Number("sdc2")},
                    {"/out/loop", Number("loop0p1")},
                    {"/images/disk.img", Number("sdd1")},
                    {"/images/other.img", Number("sdd1")},
                    {"/out/sdd1", Number("sdd1")},
                    {"/out/sda1/upper", Number("sda1")},
                    {"/out/tmpfs", DeviceNumber{0, 40}},
                    {"/out/btrfs", DeviceNumber{0, 50}},
                    {"/out/overlay", DeviceNumber{0, 60}},
                    {"/out/nfs", DeviceNumber{0, 70}},
                    {"/out/loop1", Number("loop1")},
                    {"/out/sdb1", Number("sdb1")},
                    // btrfs gives each subvolume a number no mount line has.
                    {"/out/mirror", DeviceNumber{0, 81}},
                    {"/out/mirror/subvolume", DeviceNumber{0, 82}},
                    {"/out/single", DeviceNumber{0, 91}},
                    {"/out/fuse", DeviceNumber{0, 100}},
                    {"/out/zfs", DeviceNumber{0, 101}}};
    mounts_ = {{"/out/mirror", 26}, {"/out/mirror/subvolume", 26}, {"/out/single", 27}};
    // What each loop device reports of its file, and the files the paths
    // lead to now: disk.img is deleted, other.img still in place.
    loops_ = {{"loop0", LoopBacking{{Number("sdd1"), 11}, std::nullopt}},
              {"loop1", LoopBacking{{DeviceNumber{0, 5}, 500}, Number("sdb1")}},
              {"loop2", LoopBacking{{Number("sdd1"), 12}, std::nullopt}}};
    files_ = {{"/images/other.img", {Number("sdd1"), 12}}};
    FakeSysfs::Write(temp_.path() + "mountinfo",
                     "22 1 0:40 / /out/tmpfs rw,nosuid - tmpfs tmpfs rw,size=1024k\n"
                     "23 1 0:50 / /out/btrfs rw shared:5 - btrfs /dev/sdc2 rw,space_cache\n"
                     "24 1 0:60 / /out/overlay rw - overlay overlay rw,lowerdir=/out/sdd1,upperdir=/out/sda1/upper,"
                     "workdir=/out/sda1/work\n"
                     "25 1 0:70 / /out/nfs rw - nfs4 server:/export rw,vers=4.2\n"
                     "26 1 0:80 / /out/mirror rw - btrfs /dev/sdf rw,space_cache=v2,subvolid=5,subvol=/\n"
                     "27 1 0:90 /sub /out/single rw - btrfs /dev/sdg rw,subvolid=256,subvol=/sub\n"
                     "28 1 0:100 / /out/fuse rw - fuse.sshfs quay@harbour: rw,user_id=0\n"
                     "29 1 0:101 / /out/zfs rw - zfs tank/home rw,xattr\n");
  }

  DiskIdentity::Resolver MakeResolver() const {
    DiskIdentity::Sources sources;
    sources.sysRoot = sys_.sys();
    sources.mountInfo = temp_.path() + "mountinfo";
    sources.fileSystemOf = [this](const std::string& path) -> std::optional<DeviceNumber> {
      auto it = fileSystems_.find(path);
      if (it == fileSystems_.end()) return std::nullopt;
      return it->second;
    };
    sources.blockDeviceOf = [this](const std::string& path) -> std::optional<DeviceNumber> {
      if (!path.starts_with("/dev/")) return std::nullopt;
      auto it = numbers_.find(path.substr(5));
      if (it == numbers_.end()) return std::nullopt;
      return it->second;
    };
    sources.mountOf = [this](const std::string& path) -> std::optional<int> {
      auto it = mounts_.find(path);
      if (it == mounts_.end()) return std::nullopt;
      return it->second;
    };
    sources.deviceClaimed = [this](DeviceNumber device) -> std::optional<bool> {
      if (unknownClaims_.contains(device)) return std::nullopt;
      return claimed_.contains(device);
    };
    sources.loopBackingOf = [this](DeviceNumber loop) -> std::optional<LoopBacking> {
      for (const auto& [name, number] : numbers_)
        if (number == loop && loops_.contains(name)) return loops_.at(name);
      return std::nullopt;
    };
    sources.fileAt = [this](const std::string& path) -> std::optional<FileIdentity> {
      auto it = files_.find(path);
      if (it == files_.end()) return std::nullopt;
      return it->second;
    };
    return DiskIdentity::Resolver(sources);
  }

  DeviceNumber Number(const std::string& name) const { return numbers_.at(name); }
  void LoopFile(const std::string& file) const {
    FakeSysfs::Write(sys_.sys() + "class/block/loop2/loop/backing_file", file + "\n");
  }

  testsupport::TempFolder temp_{"lq-disks"};
  FakeSysfs sys_{temp_.path()};
  std::map<std::string, DeviceNumber> numbers_;
  std::map<std::string, DeviceNumber> fileSystems_;
  std::map<std::string, int> mounts_;  // the mount holding a path, by its id
  std::set<DeviceNumber> claimed_, unknownClaims_;
  std::map<std::string, LoopBacking> loops_;   // by loop device; one missing cannot be asked
  std::map<std::string, FileIdentity> files_;  // where each path leads now

 private:
  void Members(const std::string& folder, const std::vector<std::string>& names) {
    std::filesystem::create_directories(folder + "slaves");
    for (const auto& name : names) {
      const auto member = std::filesystem::canonical(sys_.sys() + "class/block/" + name);
      std::filesystem::create_symlink(std::filesystem::relative(member, folder + "slaves"), folder + "slaves/" + name);
    }
  }
  // Each device's number, as its dev file gives it.
  void IndexByNumber() {
    for (const auto& entry : std::filesystem::directory_iterator(sys_.sys() + "class/block")) {
      const std::string number = FakeSysfs::Number(std::filesystem::canonical(entry.path()).string());
      const auto colon = number.find(':');
      numbers_[entry.path().filename().string()] =
          DeviceNumber{unsigned(std::stoul(number.substr(0, colon))), unsigned(std::stoul(number.substr(colon + 1)))};
    }
  }
};

TEST_F(DiskIdentityTest, AFolderIsOnTheDeviceWhenTheyShareAWholeDisk) {
  struct Case {
    const char* folder;
    const char* device;
    Placement expected;
  } cases[] = {
      // Partitions: the scanned disk, and another partition of it.
      {"/out/sda1", "/dev/sda", Placement::SameDisk},
      {"/out/sda1", "/dev/sda2", Placement::SameDisk},
      {"/out/sda1", "/dev/sdb", Placement::OtherDisk},
      // A mapped volume rests on its member's disk, whichever side it is on.
      {"/out/dm", "/dev/sda", Placement::SameDisk},
      {"/out/dm", "/dev/sdb1", Placement::OtherDisk},
      {"/out/sda1", "/dev/dm-0", Placement::SameDisk},
      // An array rests on the disks of all its members.
      {"/out/md", "/dev/sdc", Placement::SameDisk},
      {"/out/md", "/dev/sdb", Placement::SameDisk},
      {"/out/sdc2", "/dev/md0", Placement::SameDisk},
      {"/out/md", "/dev/sda", Placement::OtherDisk},
      // Writing into a loop device writes into its file, on sdd.
      {"/out/loop", "/dev/sdd", Placement::SameDisk},
      {"/out/loop", "/dev/loop0", Placement::SameDisk},
      {"/out/loop", "/dev/sda", Placement::OtherDisk},
      // Writing beside a loop device's file leaves the bytes in it alone.
      {"/out/sdd1", "/dev/loop0", Placement::OtherDisk},
      {"/out/sdd1", "/dev/loop0p1", Placement::OtherDisk},
      // A loop device over a partition is that partition, both ways.
      {"/out/sdb1", "/dev/loop1", Placement::SameDisk},
      {"/out/loop1", "/dev/sdb", Placement::SameDisk},
      {"/out/loop1", "/dev/sdb1", Placement::SameDisk},
      {"/out/loop1", "/dev/sda", Placement::OtherDisk},
      // No block device of its own: tmpfs lies on no disk; btrfs (by the
      // mount holding the folder, to every member) and an overlay's upper
      // folder are followed to theirs.
      {"/out/tmpfs", "/dev/sda", Placement::OtherDisk},
      {"/out/btrfs", "/dev/sdc", Placement::SameDisk},
      {"/out/mirror", "/dev/sde", Placement::SameDisk},
      {"/out/mirror/subvolume", "/dev/sde", Placement::SameDisk},
      {"/out/mirror/subvolume", "/dev/sdf", Placement::SameDisk},
      {"/out/single", "/dev/sdg", Placement::SameDisk},
      {"/out/mirror", "/dev/sda", Placement::OtherDisk},
      {"/out/overlay", "/dev/sda", Placement::SameDisk},
      {"/out/overlay", "/dev/sdd", Placement::OtherDisk},
      // Storage that cannot be followed to a device lies off a disk that
      // holds nothing in use.
      {"/out/nfs", "/dev/sda", Placement::OtherDisk},
      {"/out/fuse", "/dev/sda", Placement::OtherDisk},
      {"/out/zfs", "/dev/sda", Placement::OtherDisk},

      // What cannot be looked at is not taken for another disk.
      {"/out/missing", "/dev/sda", Placement::Unknown},
      {"/out/sda1", "/dev/missing", Placement::Unknown},
  };
  const DiskIdentity::Resolver resolver = MakeResolver();
  for (const Case& c : cases)
    EXPECT_EQ(DiskIdentity::FolderPlacement(c.folder, c.device, resolver), c.expected)
        << c.folder << " and " << c.device;
}

// A share, a FUSE file system or a pool may be kept on the very disk being
// read; that cannot be told from the folder, only from the disk: anything
// of it in use makes the answer "cannot tell".
TEST_F(DiskIdentityTest, StorageWithoutADeviceIsAnotherDiskOnlyWhileTheReadDiskHoldsNothingInUse) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* device;
    Placement expected;
  } cases[] = {
      {"a partition mounted", [this] { claimed_.insert(Number("sda2")); }, "/dev/sda1", Placement::Unknown},
      {"the disk itself held", [this] { claimed_.insert(Number("sda")); }, "/dev/sda", Placement::Unknown},
      {"a disk whose use cannot be told", [this] { unknownClaims_.insert(Number("sdb1")); }, "/dev/sdb",
       Placement::Unknown},
      {"a partition under a loop device", [] {}, "/dev/sdb", Placement::Unknown},
      {"a loop device over a partition, its partition in use", [this] { claimed_.insert(Number("sdb1")); },
       "/dev/loop1", Placement::Unknown},
      {"a disk of which nothing is in use", [] {}, "/dev/sdc", Placement::OtherDisk},
      {"a loop device over a file that lies elsewhere", [] {}, "/dev/loop2", Placement::OtherDisk},
      // A loop device an ordinary account cannot ask is known by its path.
      {"a loop device that cannot be asked", [this] { loops_.erase("loop2"); }, "/dev/loop2", Placement::OtherDisk},
      {"a loop device that cannot be asked, over a file that cannot be looked at",
       [this] {
         loops_.erase("loop2");
         LoopFile("/elsewhere/gone.img");
       },
       "/dev/loop2", Placement::Unknown},
      {"another loop device that cannot be asked, over a file that cannot be looked at",
       [this] {
         loops_.erase("loop2");
         LoopFile("/elsewhere/gone.img");
       },
       "/dev/sdc", Placement::Unknown},
  };
  const auto loops = loops_;
  for (const Case& c : cases) {
    claimed_.clear();
    unknownClaims_.clear();
    loops_ = loops;
    LoopFile("/images/other.img");
    c.arrange();
    const DiskIdentity::Resolver resolver = MakeResolver();
    for (const char* folder : {"/out/nfs", "/out/fuse", "/out/zfs"})
      EXPECT_EQ(DiskIdentity::FolderPlacement(folder, c.device, resolver), c.expected) << c.name << ": " << folder;
    EXPECT_EQ(DiskIdentity::FolderPlacement("/out/tmpfs", c.device, resolver), Placement::OtherDisk)
        << c.name << ": tmpfs lies on no disk";
  }
}

// The path sysfs shows for a loop device's file is the text it was set up
// with; a file of another device or inode there now (a mount over its
// folder, a file made in place of the deleted one, another mount namespace)
// tells nothing of where the image lies. Its file system's device still does.
TEST_F(DiskIdentityTest, ALoopDeviceIsFollowedToTheFileItReportsNotToWhereItsPathLeads) {
  fileSystems_["/out/loop2fs"] = Number("loop2");
  struct Case {
    const char* name;
    std::optional<FileIdentity> atThePath;
    const char* device;
    Placement expected;
  } cases[] = {
      {"the path leads to the file", FileIdentity{Number("sdd1"), 12}, "/dev/sdd", Placement::SameDisk},
      {"the path leads to the file", FileIdentity{Number("sdd1"), 12}, "/dev/sda1", Placement::OtherDisk},
      {"a tmpfs over the file's folder", FileIdentity{{0, 40}, 7}, "/dev/sdd", Placement::SameDisk},
      {"a tmpfs over the file's folder", FileIdentity{{0, 40}, 7}, "/dev/sda1", Placement::Unknown},
      {"another file of that name", FileIdentity{Number("sdd1"), 99}, "/dev/sdd1", Placement::SameDisk},
      {"another file of that name", FileIdentity{Number("sdd1"), 99}, "/dev/sda", Placement::Unknown},
      {"nothing at the path", std::nullopt, "/dev/sda2", Placement::Unknown},
  };
  claimed_ = {Number("sda1"), Number("sdd1")};  // mounted: writing to them through a file system is possible
  for (const Case& c : cases) {
    if (c.atThePath)
      files_["/images/other.img"] = *c.atThePath;
    else
      files_.erase("/images/other.img");
    EXPECT_EQ(DiskIdentity::FolderPlacement("/out/loop2fs", c.device, MakeResolver()), c.expected)
        << c.name << ", " << c.device;
  }

  // A loop device that cannot be asked: its path is followed as it leads
  // now, and what lies under the file cannot be told.
  files_["/images/other.img"] = {Number("sdd1"), 12};
  loops_.erase("loop2");
  EXPECT_EQ(DiskIdentity::FolderPlacement("/out/loop2fs", "/dev/sdd", MakeResolver()), Placement::SameDisk);
  EXPECT_EQ(DiskIdentity::FolderPlacement("/out/loop2fs", "/dev/sda1", MakeResolver()), Placement::Unknown);
  loops_["loop2"] = {{Number("sdd1"), 12}, std::nullopt};

  // An image on a file system without a block device of its own (btrfs):
  // only its mount, found by the path, tells the disks under it.
  loops_["loop2"].file = {{0, 50}, 13};
  fileSystems_["/images/other.img"] = DeviceNumber{0, 50};
  files_["/images/other.img"] = {{0, 50}, 13};
  EXPECT_EQ(DiskIdentity::FolderPlacement("/out/loop2fs", "/dev/sdc", MakeResolver()), Placement::SameDisk);
  claimed_.insert(Number("sdc2"));
  files_["/images/other.img"] = {{0, 40}, 7};
  EXPECT_EQ(DiskIdentity::FolderPlacement("/out/loop2fs", "/dev/sdc", MakeResolver()), Placement::Unknown);
}

TEST_F(DiskIdentityTest, ALoopDeviceWhoseFileLiesOnItselfEnds) {
  // An image file kept inside the file system of its own loop device.
  loops_["loop0"].file.device = Number("loop0p1");
  const auto devices = MakeResolver().DevicesUnderFolder("/out/loop");
  ASSERT_TRUE(devices);
  EXPECT_EQ(devices->devices, (std::set<DeviceNumber>{Number("loop0p1"), Number("loop0")}));
}

TEST_F(DiskIdentityTest, ADeviceNumberSysfsDoesNotKnowStandsForItself) {
  fileSystems_["/out/odd"] = DeviceNumber{251, 3};
  const auto devices = MakeResolver().DevicesUnderFolder("/out/odd");
  ASSERT_TRUE(devices);
  EXPECT_EQ(devices->devices, (std::set<DeviceNumber>{DeviceNumber{251, 3}}));
}

TEST_F(DiskIdentityTest, ALoopDeviceAndItsPartitionsAreKnownByTheFileBehindThem) {
  const DiskIdentity::Resolver resolver = MakeResolver();
  EXPECT_EQ(resolver.LoopFileOf("/dev/loop0"), "/images/disk.img");
  EXPECT_EQ(resolver.LoopFileOf("/dev/loop0p1"), "/images/disk.img");
  EXPECT_EQ(resolver.LoopFileOf("/dev/sda1"), "");
  EXPECT_EQ(resolver.LoopFileOf("/dev/missing"), std::nullopt);
}

}  // namespace
