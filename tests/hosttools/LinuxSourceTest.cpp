// Reading the machine from sysfs, the udev database and mountinfo, against a
// sysfs of our own (libblkid probing off: the nodes are plain files).
#include <gtest/gtest.h>

#include "FakeSysfs.h"
#include "Support.h"
#include "hosttools/Ioreg.h"
#include "hosttools/LinuxSource.h"
#include "hosttools/MountTable.h"
#include "hosttools/Namespace.h"
#include "hosttools/Vocabulary.h"

using namespace hosttest;

namespace {

// Sets up one machine with drives attached in different ways, builds the namespace for it and
// loads both into state_, which the tests then only read. The order in SetUp matters: the sync
// needs the finished device tree, and the load needs the namespace and the mount table.
class LinuxSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing but the folder path marks this drive as ATA. The paths of the other drives name USB
    // or virtio in the same way, and the icons expected below depend on that.
    std::string ata = sys_.AddDisk("sda", 1000000, "1", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block");
    // The blanks at the end stand for padding that must not reach the model name.
    FakeSysfs::Write(ata + "device/model", "Example SSD 860   \n");
    // The length is given because the text begins with a zero byte and would otherwise come out
    // empty. It counts four header bytes and the nine characters of " SN-12345", whose leading
    // blank is gone from the expected serial.
    FakeSysfs::Write(ata + "device/vpd_pg80", std::string("\0\x80\0\x09 SN-12345", 13));
    FakeSysfs::Write(ata + "device/rev", "1B6Q\n");
    FakeSysfs::Write(ata + "queue/logical_block_size", "4096\n");
    sys_.AddPartition("sda", "sda1", 1, 2048, 2048);
    std::string usb = sys_.AddDisk("sdb", 1000000, "2", "pci0000:00/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block");
    FakeSysfs::Write(usb + "device/model", "Portable Disk\n");
    std::string stick = sys_.AddDisk("sdc", 1000000, "3", "pci0000:00/usb2/2-1/block");
    FakeSysfs::Write(stick + "removable", "1\n");
    // Replaces the 8:48 that the counter gave, so that the number agrees with the udev file and
    // the mount line below. The link in dev/block was made earlier and keeps its old name.
    FakeSysfs::Write(stick + "dev", "8:240\n");
    FakeSysfs::Write(temp_.path() + "udev/b8:240",
                     "E:ID_MODEL=Stick_Model\nE:ID_SERIAL_SHORT=ST-77\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n"
                     "E:ID_FS_LABEL=STICK\n");
    std::string optical = sys_.AddDisk("sr0", 1400000, "4", "pci0000:00/ata2/host1/target1:0:0/1:0:0:0/block");
    FakeSysfs::Write(optical + "device/model", "DVD-RW Drive\n");
    FakeSysfs::Write(optical + "removable", "1\n");
    std::string loop = sys_.AddDisk("loop0", 2048, "5");
    FakeSysfs::Write(loop + "ro", "1\n");
    FakeSysfs::Write(loop + "loop/backing_file", "/srv/images/holiday.img\n");
    sys_.AddDisk("loop1", 2048, "7");  // no backing file to name
    std::string virtio = sys_.AddDisk("vda", 4000000, "6", "pci0000:00/0000:00:04.0/virtio1/block");
    FakeSysfs::Write(virtio + "serial", "VIRT-0001\n");

    // The sync has to see the disks above, so a device added after this point would have no name
    // in the namespace.
    hosttools::NamespaceSync sync(folder_, sys_.sys(), sys_.dev());
    sync.Reset();
    sync.Sync();
    // The partition's own number here is 259:1 and not the 8:1 of the first line, so that mount
    // has to be found by its source name. The proc line belongs to no disk and has to be dropped,
    // and \040 is how mountinfo writes a blank.
    FakeSysfs::Write(temp_.path() + "mountinfo",
                     "27 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                     "40 27 0:45 / /proc rw - proc proc rw\n"
                     "41 27 8:240 / /media/me/My\\040Stick ro,nosuid,nodev - vfat /dev/sdc ro\n");
    roots_.sysRoot = sys_.sys();
    roots_.devRoot = sys_.dev();
    roots_.mountInfo = temp_.path() + "mountinfo";
    roots_.udevData = temp_.path() + "udev";
    // With probing off, the types of disk3 and disk1s1 have to come from the fallbacks that the
    // first test checks.
    roots_.probe = false;
    state_ = hosttools::LoadFromLinux(folder_, roots_);
  }

  TempFolder temp_;
  FakeSysfs sys_{temp_.path()};
  std::string folder_ = temp_.path() + "devdir/";
  hosttools::LinuxRoots roots_;
  hosttools::HostState state_;
};

TEST_F(LinuxSource, DrivesAreNamedAndIconedByHowTheyAreAttached) {
  // Disks take the kernel's sequence numbers; the model names the drive (or the
  // image file of a loop device) and the kernel's node of its whole disk.
  struct Expected {
    const char* bsd;
    const char* model;
    const char* node;
    const char* serial;
    const char* icon;
    bool writable;
  };
  // loop1 was added before vda but is disk7, because the diskseq values 7 and 6 decide and not the
  // order of creation. The optical drive is also flagged as removable, yet its CD icon has to win.
  const Expected table[] = {
      {"disk1", "Example SSD 860", "sda", "SN-12345", "Internal.icns", true},
      {"disk1s1", "Example SSD 860", "sda", "SN-12345", "Internal.icns", true},
      {"disk2", "Portable Disk", "sdb", "", "External.icns", true},
      {"disk3", "Stick Model", "sdc", "ST-77", "Removable.icns", true},
      {"disk4", "DVD-RW Drive", "sr0", "", "CD.icns", true},
      {"disk5", "holiday.img", "loop0", "", "External.icns", false},  // a read-only disk image
      {"disk6", "Virtual Disk", "vda", "VIRT-0001", "Internal.icns", true},
      {"disk7", "Apple UDIF read-write", "loop1", "", "External.icns", true},
  };
  // The loop looks up expected names only, so the count is what catches a device too many.
  ASSERT_EQ(state_.devices.size(), std::size(table));
  for (const Expected& e : table) {
    SCOPED_TRACE(e.bsd);
    const hosttools::Device* device = state_.Find(e.bsd);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->model, std::string(e.model) + " (" + sys_.dev() + e.node + ")");
    EXPECT_EQ(device->serial, e.serial);
    EXPECT_EQ(hosttools::IconFileOf(*device), e.icon);
    EXPECT_EQ(device->writable, e.writable);
  }
  const hosttools::Device& partition = *state_.Find("disk1s1");
  EXPECT_EQ(partition.blockSize, 4096u) << "a partition has its disk's block size";
  // sysfs counts in 512-byte sectors whatever the block size is. A start of 2048 is therefore
  // 1048576 bytes, and multiplying by the disk's 4096 would wrongly give 8388608.
  EXPECT_EQ(partition.base, 2048u * 512);
  EXPECT_EQ(partition.size, 2048u * 512);
  EXPECT_TRUE(state_.Find("disk1")->ataTransport);
  EXPECT_EQ(state_.Find("disk3")->fsType, "vfat") << "from the udev database when probing is not possible";
  EXPECT_EQ(state_.Find("disk1s1")->fsType, "ext4") << "from the mount table as a last resort";
}

TEST_F(LinuxSource, MountTableNamesNamespaceDevicesAndDecodesPaths) {
  // vfat is shown under the name msdos while ext4 keeps its own. The options come out in a fixed
  // order that differs from the one in mountinfo, and rw and relatime are not shown.
  EXPECT_EQ(hosttools::FormatMountLines(state_),
            folder_ + "disk1s1 on / (ext4, local)\n" + folder_ +
                "disk3 on /media/me/My Stick (msdos, local, read-only, nodev, nosuid)\n");
  // Both the root volume and the stick contain this path, and the deeper mount has to win. The
  // folder itself does not exist, so the answer rests on the text of the path.
  const hosttools::Mount* mount = hosttools::MountHolding(state_, "/media/me/My Stick/DCIM");
  ASSERT_NE(mount, nullptr);
  EXPECT_EQ(mount->bsdName, "disk3");
  EXPECT_EQ(hosttools::MountHolding(state_, "/media/me/My Sticker")->bsdName, "disk1s1")
      << "prefix of a name is no parent";
}

TEST_F(LinuxSource, SerialsGoToTheDriverClassTheQueriesAskFirst) {
  std::string ata = hosttools::FormatIoreg(state_, {"ATADeviceNub", ""});
  EXPECT_NE(ata.find("\"device serial\" = \"SN-12345\""), std::string::npos) << ata;
  // A serial has to stay out of the class it does not belong to, so the virtio disk may appear
  // under the second class only.
  EXPECT_EQ(ata.find("VIRT-0001"), std::string::npos);
  std::string ahci = hosttools::FormatIoreg(state_, {"AppleAHCIDiskDriver", ""});
  EXPECT_NE(ahci.find("\"Serial Number\" = \"VIRT-0001\""), std::string::npos) << ahci;
  EXPECT_NE(ahci.find("\"Serial Number\" = \"ST-77\""), std::string::npos);
  EXPECT_EQ(ahci.find("Apple UDIF"), std::string::npos) << "a disk image has no drive";
}

TEST(DfLine, FiguresAreHalfKilobyteBlocksWithCapacityRoundedUp) {
  struct Case {
    uint64_t total, used, available;
    unsigned block;
    const char* fields;  // size used available capacity
  };
  // In the first case 512 of 1536 bytes are in use, which is 33.3 percent and becomes 34. An empty
  // total must give 0% without a division by zero, and the last case counts in 1024-byte blocks,
  // so 4096 bytes are 4.
  const Case table[] = {
      {1536, 512, 1024, 512, "3 1 2 34%"}, {2048, 512, 1536, 512, "4 1 3 25%"}, {2048, 0, 2048, 512, "4 0 4 0%"},
      {0, 0, 0, 512, "0 0 0 0%"},          {4096, 4096, 0, 1024, "4 4 0 100%"},
  };
  for (const Case& c : table) {
    std::string line = hosttools::DfLine("/dev dir/disk1s1", c.total, c.used, c.available, c.block, "/Volumes/A B");
    while (line.find("  ") != std::string::npos) ReplaceAll(line, "  ", " ");
    std::vector<std::string> fields = SplitText(TrimText(line), " ");
    // The mount point has a blank of its own and splits into two fields, so the line has more than
    // six and only a lower limit is checked.
    ASSERT_GE(fields.size(), 6u) << line;
    EXPECT_EQ(fields[0], "/dev\\040dir/disk1s1") << "a blank in the name would shift every field";
    EXPECT_EQ(fields[1] + " " + fields[2] + " " + fields[3] + " " + fields[4], c.fields);
  }
}

// An ordinary account on a machine without udev may not open the disk, but
// may read the image file behind a loop device: the file system is read
// there (from the loop's and the partition's offset), so the same disks
// offer a free-space scan to the account as to root.
TEST(LinuxSourceImages, AFileSystemIsReadFromTheImageWhenTheDiskCannotBeOpened) {
  if (RunShell("command -v mkfs.fat", {}).status != 0) GTEST_SKIP() << "mkfs.fat (dosfstools) not installed";
  TempFolder temp;
  FakeSysfs sys{temp.path()};
  const std::string fat = temp.path() + "fat.img", disk = temp.path() + "disk.img";
  // The 40 MiB file system is copied to 1 MiB into a 42 MiB file, and notrunc keeps that file's
  // full length. No partition table is written: the fake sysfs alone says that the partition
  // starts at sector 2048, which is the same 1 MiB.
  ASSERT_EQ(
      RunShell("set -e; mkfs.fat -F 32 -C " + ShellWord(fat) + " 40960 >/dev/null; truncate -s 42M " + ShellWord(disk) +
                   "; dd if=" + ShellWord(fat) + " of=" + ShellWord(disk) + " bs=1M seek=1 conv=notrunc status=none",
               {})
          .status,
      0);
  // loop0: a partitioned image, its partition at 1 MiB; loop1: a bare file system.
  FakeSysfs::Write(sys.AddDisk("loop0", 42 * 2048, "3") + "loop/backing_file", disk + "\n");
  sys.AddPartition("loop0", "loop0p1", 1, 40 * 2048, 2048);
  FakeSysfs::Write(sys.AddDisk("loop1", 40 * 2048, "4") + "loop/backing_file", fat + "\n");
  // The nodes cannot be read (a folder stands where the device would be).
  for (const char* node : {"loop0", "loop0p1", "loop1"}) {
    // Reading a folder as a device fails for root too, whereas permission bits would not stop
    // root, so the test works under either account.
    std::filesystem::remove(sys.dev() + node);
    std::filesystem::create_directory(sys.dev() + node);
  }
  const std::string folder = temp.path() + "devdir/";
  hosttools::NamespaceSync sync(folder, sys.sys(), sys.dev());
  sync.Reset();
  sync.Sync();
  hosttools::LinuxRoots roots;
  roots.sysRoot = sys.sys();
  roots.devRoot = sys.dev();
  // Neither this file nor the udev folder exists, so the types expected below can come only from
  // the image files.
  roots.mountInfo = temp.path() + "no-mountinfo";
  roots.udevData = temp.path() + "no-udev";
  const hosttools::HostState state = hosttools::LoadFromLinux(folder, roots);
  const hosttools::Device* partition = state.Find("disk3s1");
  const hosttools::Device* bare = state.Find("disk4");
  ASSERT_NE(partition, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(partition->fsType, "vfat");
  EXPECT_EQ(partition->fsVersion, "FAT32");
  EXPECT_EQ(bare->fsType, "vfat");
  // The first MiB of the image is a hole that reads as zeros. Finding nothing here while the
  // partition is recognised shows that the partition's offset was applied.
  EXPECT_EQ(state.Find("disk3")->fsType, "") << "no file system at the image's start";
  EXPECT_EQ(hosttools::FileSystemNameOf(*partition), "MS-DOS FAT32");
}

}  // namespace
