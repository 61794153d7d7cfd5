// The device popup's rows made from drive records, and the row selected
// again after a rebuild; no widget involved.
#include <gtest/gtest.h>

#include "DriveRecords.h"
#include "ui/main/DevicePopupRows.h"

using namespace mainwintest;

namespace {

// "-" for a separator, otherwise "text|name".
std::vector<std::string> Shown(const std::vector<DevicePopupRow>& rows) {
  std::vector<std::string> shown;
  for (const DevicePopupRow& row : rows) {
    if (row.separator) {
      // The dash hides both fields, so they are checked here before being dropped.
      EXPECT_TRUE(row.text.empty() && row.name.empty());
      shown.push_back("-");
    } else {
      shown.push_back(row.text.toStdString() + "|" + row.name.toStdString());
    }
  }
  return shown;
}

// An empty name stands for a separator, as in the rows themselves.
std::vector<String> Names(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

}  // namespace

// The mounted Apple_HFS volume disk0s2 is listed first and again under its disk; disk1s1 is
// Apple_HFS too but not mounted, so it gets neither a name nor a row at the top. Sizes use binary
// units: 249715376128 / 1024^3 = 232.57 GB. Partitions show no Drive Title, though their records
// carry one.
TEST(DevicePopupRows, TwoDisksGiveTheVolumeThenEachDiskBehindASeparator) {
  const auto rows = DevicePopupRows(*ListOf(TwoDisks()));
  const std::vector<std::string> expected = {
      "Work 232.57 GB|disk0s2",
      "-",
      " /dev/disk0 ModelA 232.89 GB|disk0",
      " /dev/disk0s1 200.0 MB|disk0s1",
      " /dev/disk0s2 Work 232.57 GB|disk0s2",
      "-",
      " /dev/disk1 ModelB 74.53 GB|disk1",
      " /dev/disk1s1 74.21 GB|disk1s1",
  };
  EXPECT_EQ(Shown(rows), expected);
  std::vector<String> names;
  for (const auto& row : rows) names.push_back(row.name);
  // With no old names and old row -1, the choice falls on the first row that is no separator, here
  // the volume.
  EXPECT_EQ(RestoredPopupRow({}, -1, names), 0) << "the first build selects row 0";
}

// Separators come from a change of disk, not from rows: disk2 and disk2s1 share one although
// neither gives a row. The whole disk name is compared, so disk10 is not taken for disk1. A
// missing BSD name acts as a disk of its own, equal to the state before the first record, which is
// why it opens a group only after disk8. Mounted, Whole and Content are compared without regard to
// letter case, but Content must match in full.
TEST(DevicePopupRows, RecordQuirks) {
  const Keys disk = {{"Whole", "Yes"}, {"Size", "1048576"}, {"Drive Title", "Stick"}};
  const struct {
    const char* what;
    std::vector<gTypeValueArray::Item> records;
    std::vector<std::string> rows;
  } cases[] = {
      {"no size, size 0 and a size that is no number give no row, yet each disk opens its group",
       {Drive("disk2", {{"Size", "0"}}), Drive("disk2s1", {{"Size", ""}}), Drive("disk3", {{"Size", "many"}}),
        Drive("disk3s1", {})},
       {"-", "-"}},
      {"an empty title leaves two blanks",
       {Drive("disk4", {{"Whole", "yes"}, {"Size", "2048"}})},
       {"-", " /dev/disk4  2.0 KB|disk4"}},
      {"a mounted volume of another type, or a longer HFS type, is no HFS volume",
       {Drive("disk5", disk),
        Drive("disk5s1", {{"Mounted", "true"}, {"Content", "Apple_HFSX"}, {"Size", "512"}, {"DisplayName", "A"}}),
        Drive("disk5s2", {{"Mounted", "true"}, {"Content", "msdos"}, {"Size", "512"}, {"DisplayName", "B"}})},
       {"-", " /dev/disk5 Stick 1.0 MB|disk5", " /dev/disk5s1 512 Bytes|disk5s1", " /dev/disk5s2 512 Bytes|disk5s2"}},
      {"an unmounted HFS partition shows no name",
       {Drive("disk6s1", {{"Mounted", "false"}, {"Content", "Apple_HFS"}, {"Size", "512"}, {"DisplayName", "Old"}})},
       {"-", " /dev/disk6s1 512 Bytes|disk6s1"}},
      {"a whole disk that is a mounted HFS volume: its name first, its title below",
       {Drive("disk7", {{"Whole", "Yes"},
                        {"Mounted", "TRUE"},
                        {"Content", "apple_hfs"},
                        {"Size", "1048576"},
                        {"Drive Title", "Floppy"},
                        {"DisplayName", "Disk"}})},
       {"Disk 1.0 MB|disk7", "-", " /dev/disk7 Floppy 1.0 MB|disk7"}},
      {"a record without a BSD name opens no group first, and one after a disk",
       {Nameless("odd", {{"Size", "512"}}), Drive("disk8", disk), Nameless("odder", {})},
       {" /dev/ 512 Bytes|", "-", " /dev/disk8 Stick 1.0 MB|disk8", "-"}},
      {"a disk whose records are apart opens a group each time it comes back",
       {Drive("disk1", disk), Drive("disk10", disk), Drive("disk1s1", {{"Size", "512"}})},
       {"-", " /dev/disk1 Stick 1.0 MB|disk1", "-", " /dev/disk10 Stick 1.0 MB|disk10", "-",
        " /dev/disk1s1 512 Bytes|disk1s1"}},
      {"no records, no rows", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(DevicePopupRows(*ListOf(c.records))), c.rows) << c.what;
}

// The device name of the old row is looked up in the new names, together with which of its equal
// names it was: row 4 is the second disk0s2, so it becomes the second one in the new list at 4, or
// the single one at 2. When the name is gone, was a separator's, or the old row is out of range,
// the first name that is not empty is taken.
TEST(DevicePopupRows, SelectionFollowsTheDevice) {
  const std::vector<std::string> before = {"disk0s2", "", "disk0", "disk0s1", "disk0s2", "", "disk1", "disk1s1"};
  // expected is an index into after, or -1 when there is no device row to select.
  const struct {
    const char* what;
    int oldRow;
    std::vector<std::string> after;
    int expected;
  } cases[] = {
      {"rows added above it",
       7,
       {"", "disk9", "disk0s2", "", "disk0", "disk0s1", "disk0s2", "", "disk1", "disk1s1"},
       9},
      {"rows removed above it", 6, {"", "disk1", "disk1s1"}, 1},
      {"its device gone", 7, {"disk0s2", "", "disk0", "disk0s1", "disk0s2"}, 0},
      {"the second of a volume's two rows stays the second", 4, {"", "disk0", "disk0s1", "disk0s2", "disk0s2"}, 4},
      {"a volume no longer listed twice keeps its one row", 4, {"", "disk0", "disk0s2"}, 2},
      {"a separator was selected", 1, {"disk0s2", "", "disk0"}, 0},
      // A selected separator would show an empty popup: the first device row is shown.
      {"nothing was selected, no volume row above the first disk", -1, {"", "disk0"}, 1},
      {"the old row lay past the names", 12, {"", "disk0"}, 1},
      {"its device gone, a separator first", 6, {"", "disk0", "disk0s1"}, 1},
      {"no rows now", 2, {}, -1},
      {"separators only", 2, {"", ""}, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RestoredPopupRow(Names(before), c.oldRow, Names(c.after)), c.expected) << c.what;
}
