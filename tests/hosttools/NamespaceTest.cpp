// The namespace folder's links against a sysfs of our own: numbering by the
// kernel's disk sequence, never reusing a number, size-0 devices, partitions,
// and the real ls on the folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeSysfs.h"
#include "Support.h"
#include "hosttools/Device.h"
#include "hosttools/Namespace.h"
#include "hosttools/Text.h"

using namespace hosttest;

namespace {

using Listing = std::vector<std::pair<std::string, std::string>>;  // BSD name → kernel name

Listing listing(const std::string& folder) {
  Listing result;
  for (const hosttools::NamespaceEntry& entry : hosttools::ReadNamespace(folder)) {
    result.emplace_back(entry.bsdName, hosttools::BaseName(entry.target));
    // Each node has its raw twin pointing at the same device.
    EXPECT_EQ(hosttools::ReadLink(folder + "r" + entry.bsdName), entry.target) << entry.bsdName;
  }
  return result;
}

class Namespace : public ::testing::Test {
 protected:
  TempFolder temp_;
  FakeSysfs sys_{temp_.path()};
  std::string folder_ = temp_.path() + "run/dev/";
  hosttools::NamespaceSync sync_{folder_, sys_.sys(), sys_.dev()};
};

TEST_F(Namespace, WholeDisksTakeTheKernelsSequenceNumberAndKeepItAcrossRuns) {
  sys_.AddDisk("sdb", 2048, "7");
  sys_.AddDisk("sda", 2048, "6");
  sys_.AddDisk("loop10", 0, "1");  // not attached
  sys_.AddDisk("loop2", 4096, "2");
  sys_.AddDisk("nvme0n1", 8192, "3");
  sys_.AddPartition("nvme0n1", "nvme0n1p2", 2, 1024);
  sys_.AddPartition("nvme0n1", "nvme0n1p1", 1, 1024);
  ASSERT_TRUE(sync_.Reset());
  EXPECT_TRUE(sync_.Sync());
  Listing expected = {{"disk2", "loop2"},       {"disk3", "nvme0n1"}, {"disk3s1", "nvme0n1p1"},
                      {"disk3s2", "nvme0n1p2"}, {"disk6", "sda"},     {"disk7", "sdb"}};
  EXPECT_EQ(listing(folder_), expected);
  EXPECT_EQ(hosttools::ReadLink(folder_ + "disk3s2"), sys_.dev() + "nvme0n1p2");
  EXPECT_FALSE(sync_.Sync()) << "nothing changed";

  // The next run of the application (a new sync over the same folder) finds the same numbers.
  hosttools::NamespaceSync nextRun{folder_, sys_.sys(), sys_.dev()};
  ASSERT_TRUE(nextRun.Reset());
  nextRun.Sync();
  EXPECT_EQ(listing(folder_), expected);
  EXPECT_EQ((std::filesystem::status(folder_).permissions() & std::filesystem::perms::all),
            std::filesystem::perms::owner_all);

  // A tool that finds the folder empty numbers the same way.
  std::vector<hosttools::NamespaceEntry> fresh = hosttools::FreshNamespace(sys_.sys(), sys_.dev());
  ASSERT_EQ(fresh.size(), expected.size());
  for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(fresh[i].bsdName, expected[i].first);

  // The device-change poller and the boot-disc start count with the real ls.
  ShellResult raw = RunShell("ls " + folder_ + "rdisk*", {});
  EXPECT_EQ(SplitText(raw.out, folder_).size(), 7u) << raw.out;
  ShellResult disks = RunShell("ls " + folder_ + "disk?", {});
  EXPECT_EQ(SplitText(disks.out, folder_).size(), 5u) << disks.out;
}

TEST_F(Namespace, NumbersAreNeverHandedOutTwiceInOneRun) {
  // With the kernel's sequence numbers, and on a kernel without them (numbered as first seen).
  struct Case {
    bool sequenced;
    Listing first, swapped, replaced, reattached;
  };
  const Case cases[] = {
      {true,
       {{"disk1", "sda"}, {"disk2", "sdb"}, {"disk2s1", "sdb1"}},
       {{"disk2", "sdb"}, {"disk2s1", "sdb1"}, {"disk3", "sdc"}},
       {{"disk3", "sdc"}, {"disk4", "sdb"}},
       {{"disk3", "sdc"}, {"disk4", "sdb"}, {"disk6", "loop0"}}},
      {false,
       {{"disk0", "sda"}, {"disk1", "sdb"}, {"disk1s1", "sdb1"}},
       {{"disk1", "sdb"}, {"disk1s1", "sdb1"}, {"disk2", "sdc"}},
       {{"disk2", "sdc"}, {"disk3", "sdb"}},
       {{"disk2", "sdc"}, {"disk3", "sdb"}, {"disk5", "loop0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequenced ? "sequence numbers" : "no sequence numbers");
    TempFolder temp;
    FakeSysfs sys{temp.path()};
    std::string folder = temp.path() + "run/dev/";
    hosttools::NamespaceSync sync{folder, sys.sys(), sys.dev()};
    auto sequence = [&](const char* number) { return c.sequenced ? std::string(number) : std::string(); };

    sys.AddDisk("sda", 2048, sequence("1"));
    sys.AddDisk("sdb", 2048, sequence("2"));
    sys.AddPartition("sdb", "sdb1", 1, 1024);
    ASSERT_TRUE(sync.Reset());
    sync.Sync();
    EXPECT_EQ(listing(folder), c.first);

    // sda goes, sdc comes: sdc takes a new number, not sda's.
    sys.Remove("sda");
    sys.AddDisk("sdc", 2048, sequence("3"));
    EXPECT_TRUE(sync.Sync());
    EXPECT_EQ(listing(folder), c.swapped);

    // Another disk under the same kernel name (a new sequence number or device number) is a new disk.
    sys.Remove("sdb1");
    sys.Remove("sdb");
    sys.AddDisk("sdb", 4096, sequence("4"));
    sync.Sync();
    EXPECT_EQ(listing(folder), c.replaced);

    // A loop device detached (size 0) and attached again.
    std::string loop = sys.AddDisk("loop0", 2048, sequence("5"));
    sync.Sync();
    FakeSysfs::Write(loop + "size", "0");
    sync.Sync();
    EXPECT_EQ(listing(folder), c.replaced);
    FakeSysfs::Write(loop + "size", "2048");
    FakeSysfs::Write(loop + "diskseq", sequence("6"));
    if (!c.sequenced) FakeSysfs::Write(loop + "dev", "7:99");  // the old kernel's sign of a new attachment
    sync.Sync();
    EXPECT_EQ(listing(folder), c.reattached);
  }
}

TEST_F(Namespace, PartitionsFollowTheKernelsTableAndKeepTheirDisksNumber) {
  sys_.AddDisk("sda", 8192, "1");
  ASSERT_TRUE(sync_.Reset());
  sync_.Sync();
  sys_.AddPartition("sda", "sda1", 1, 1024);
  sys_.AddPartition("sda", "sda5", 5, 1024);  // a logical partition keeps the kernel's number
  EXPECT_TRUE(sync_.Sync());
  EXPECT_EQ(listing(folder_), (Listing{{"disk1", "sda"}, {"disk1s1", "sda1"}, {"disk1s5", "sda5"}}));
  sys_.Remove("sda1");
  EXPECT_TRUE(sync_.Sync());
  EXPECT_EQ(listing(folder_), (Listing{{"disk1", "sda"}, {"disk1s5", "sda5"}}));
}

TEST_F(Namespace, ResetClearsAnEarlierRunsEntriesOnly) {
  std::filesystem::create_directories(folder_);
  std::filesystem::create_symlink("/dev/null", folder_ + "disk7");
  std::filesystem::create_symlink("/dev/null", folder_ + "rdisk7s1");
  FakeSysfs::Write(folder_ + "notes.txt", "kept");
  sys_.AddDisk("sda", 2048, "1");
  ASSERT_TRUE(sync_.Reset());
  sync_.Sync();
  EXPECT_EQ(listing(folder_), (Listing{{"disk1", "sda"}}));
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ + "rdisk7s1"));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "notes.txt"));
}

TEST(BsdNames, OnlyTheOlderPlatformsSpellingsParse) {
  struct Case {
    const char* name;
    bool ok;
    int unit, partition;
  };
  const Case table[] = {{"disk0", true, 0, 0},   {"disk12s3", true, 12, 3}, {"disk1s", false, 0, 0},
                        {"disk01", false, 0, 0}, {"rdisk1", false, 0, 0},   {"disk1s0", false, 0, 0},
                        {"disk", false, 0, 0},   {"disk1x2", false, 0, 0},  {"disk1s2s3", false, 0, 0}};
  for (const Case& c : table) {
    int unit = -1, partition = -1;
    EXPECT_EQ(hosttools::ParseBsdName(c.name, &unit, &partition), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(unit, partition), std::make_pair(c.unit, c.partition)) << c.name;
    }
  }
}

}  // namespace
