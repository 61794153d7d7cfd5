// The namespace folder's links against a sysfs of our own: numbering, never
// reusing a number, size-0 devices, partitions, and the real ls on the folder.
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

TEST_F(Namespace, FirstLookNumbersWholeDisksByKernelName) {
  sys_.AddDisk("sdb", 2048, "7");
  sys_.AddDisk("sda", 2048, "6");
  sys_.AddDisk("loop10", 0, "1");  // not attached
  sys_.AddDisk("loop2", 4096, "2");
  sys_.AddDisk("nvme0n1", 8192, "3");
  sys_.AddPartition("nvme0n1", "nvme0n1p2", 2, 1024);
  sys_.AddPartition("nvme0n1", "nvme0n1p1", 1, 1024);
  ASSERT_TRUE(sync_.Reset());
  EXPECT_TRUE(sync_.Sync());
  Listing expected = {{"disk0", "loop2"},       {"disk1", "nvme0n1"}, {"disk1s1", "nvme0n1p1"},
                      {"disk1s2", "nvme0n1p2"}, {"disk2", "sda"},     {"disk3", "sdb"}};
  EXPECT_EQ(listing(folder_), expected);
  EXPECT_EQ(hosttools::ReadLink(folder_ + "disk1s2"), sys_.dev() + "nvme0n1p2");
  EXPECT_FALSE(sync_.Sync()) << "nothing changed";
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
  sys_.AddDisk("sda", 2048, "1");
  sys_.AddDisk("sdb", 2048, "2");
  sys_.AddPartition("sdb", "sdb1", 1, 1024);
  ASSERT_TRUE(sync_.Reset());
  sync_.Sync();
  EXPECT_EQ(listing(folder_), (Listing{{"disk0", "sda"}, {"disk1", "sdb"}, {"disk1s1", "sdb1"}}));

  // sda goes, sdc comes: sdc takes a new number, not sda's.
  sys_.Remove("sda");
  sys_.AddDisk("sdc", 2048, "3");
  EXPECT_TRUE(sync_.Sync());
  EXPECT_EQ(listing(folder_), (Listing{{"disk1", "sdb"}, {"disk1s1", "sdb1"}, {"disk2", "sdc"}}));

  // Another disk under the same kernel name (a new sequence number) is a new disk.
  sys_.Remove("sdb1");
  sys_.Remove("sdb");
  sys_.AddDisk("sdb", 4096, "4");
  sync_.Sync();
  EXPECT_EQ(listing(folder_), (Listing{{"disk2", "sdc"}, {"disk3", "sdb"}}));

  // A loop device detached (size 0) and attached again.
  std::string loop = sys_.AddDisk("loop0", 2048, "5");
  sync_.Sync();
  FakeSysfs::Write(loop + "size", "0");
  sync_.Sync();
  EXPECT_EQ(listing(folder_), (Listing{{"disk2", "sdc"}, {"disk3", "sdb"}}));
  FakeSysfs::Write(loop + "size", "2048");
  FakeSysfs::Write(loop + "diskseq", "6");
  sync_.Sync();
  EXPECT_EQ(listing(folder_), (Listing{{"disk2", "sdc"}, {"disk3", "sdb"}, {"disk5", "loop0"}}));
}

TEST_F(Namespace, PartitionsFollowTheKernelsTableAndKeepTheirDisksNumber) {
  sys_.AddDisk("sda", 8192, "1");
  ASSERT_TRUE(sync_.Reset());
  sync_.Sync();
  sys_.AddPartition("sda", "sda1", 1, 1024);
  sys_.AddPartition("sda", "sda5", 5, 1024);  // a logical partition keeps the kernel's number
  EXPECT_TRUE(sync_.Sync());
  EXPECT_EQ(listing(folder_), (Listing{{"disk0", "sda"}, {"disk0s1", "sda1"}, {"disk0s5", "sda5"}}));
  sys_.Remove("sda1");
  EXPECT_TRUE(sync_.Sync());
  EXPECT_EQ(listing(folder_), (Listing{{"disk0", "sda"}, {"disk0s5", "sda5"}}));
}

TEST_F(Namespace, ResetClearsAnEarlierRunsEntriesOnly) {
  std::filesystem::create_directories(folder_);
  std::filesystem::create_symlink("/dev/null", folder_ + "disk7");
  std::filesystem::create_symlink("/dev/null", folder_ + "rdisk7s1");
  FakeSysfs::Write(folder_ + "notes.txt", "kept");
  sys_.AddDisk("sda", 2048, "1");
  ASSERT_TRUE(sync_.Reset());
  sync_.Sync();
  EXPECT_EQ(listing(folder_), (Listing{{"disk0", "sda"}}));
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
