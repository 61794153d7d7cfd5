// The labelled report of a real file or folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "core/FileReport.h"
#include "core/GlobalState.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

using namespace gKestrelmoorGlobals1;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// Checks the text Str_NoteFile builds for files, folders, a dangling link and a pipe, by making
// the real item in a temporary folder and taking its report apart again. SetUp has to set cr and
// colon first, because the helpers split on a plain CR and on " : ". A report passes through
// lines(), which checks its frame and cuts it up, and then through labels() to compare the order
// of the labels, or values() to look a value up by its label. Each test gets a fixture of its own,
// so the files in temp_ are not shared between tests.
class FileReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The separators start-up sets.
    cr = String::FromChar(13);
    colon = " : ";
  }

  // The report's lines, checked for its frame: one empty line before and after.
  std::vector<std::string> lines(const String& report) {
    std::vector<std::string> out;
    std::string text = report.bytes();
    EXPECT_EQ(text.substr(0, 1), "\r");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\r");
    // Drops the leading CR and just one of the two at the end, so that each remaining line still
    // ends in the CR the loop looks for. "\rA\rB\r\r" has 6 bytes, substr(1, 4) leaves "A\rB\r",
    // and the loop returns A and B.
    text = text.substr(1, text.size() - 2);
    for (size_t start = 0, end; (end = text.find('\r', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    return out;
  }
  std::vector<std::string> labels(const std::vector<std::string>& reportLines) {
    std::vector<std::string> out;
    for (const std::string& line : reportLines) out.push_back(line.substr(0, line.find(" : ")));
    return out;
  }
  // Splits at the first separator only, so a value may contain " : " itself, as the dates do.
  // Every line must have a separator: without one, find() gives npos, at + 3 wraps round to 2 and
  // the value is cut from the wrong place.
  std::map<std::string, std::string> values(const std::vector<std::string>& reportLines) {
    std::map<std::string, std::string> out;
    for (const std::string& line : reportLines) {
      size_t at = line.find(" : ");
      out[line.substr(0, at)] = line.substr(at + 3);
    }
    return out;
  }

  TempFolder temp_;
};

TEST_F(FileReport, AFileHasFifteenLinesWithItsHeaderSizesAndIds) {
  WriteFile(temp_.path() + "ten.bin", "123456789\x01");
  WriteFile(temp_.path() + "digits", "123456789");
  // Set explicitly because the mode of a newly created file depends on the umask of whoever runs
  // the test.
  chmod((temp_.path() + "digits").c_str(), 0644);
  std::string big(40, 'A');
  // Index 31 is the last byte of the 32-byte header. A header cut one byte short would lose the B,
  // and one cut a byte late would end in an extra A.
  big[31] = 'B';
  WriteFile(temp_.path() + "forty", big);
  chmod((temp_.path() + "forty").c_str(), 0755);

  FolderItem digits(String(temp_.path() + "digits"));
  std::vector<std::string> report = lines(Str_NoteFile(digits));
  EXPECT_EQ(labels(report), (std::vector<std::string>{"Name", "Creation Date", "Modification Date", "Header", "CRC",
                                                      "Data Size", "Resource Size", "Owner", "Mac Creator", "Mac Type",
                                                      "Absolute Path", "UID", "GUID", "Permissions", "Finder Flags"}));
  // Looking up an absent label in this map gives an empty string, so the comparison of labels
  // above is what proves that the lines exist.
  std::map<std::string, std::string> v = values(report);
  EXPECT_EQ(v["Name"], "digits");
  EXPECT_EQ(v["Header"], "123456789");
  // The standard CRC-32 check value for the nine digits "123456789".
  EXPECT_EQ(v["CRC"], "CBF43926");
  EXPECT_EQ(v["Data Size"], "9");
  EXPECT_EQ(v["Resource Size"], "0");
  EXPECT_EQ(v["Absolute Path"], temp_.path() + "digits");
  EXPECT_EQ(v["UID"], std::to_string(geteuid()));
  EXPECT_EQ(v["GUID"], std::to_string(getegid()));
  EXPECT_EQ(v["Owner"], digits.OwnerName().toStdString());
  EXPECT_EQ(v["Permissions"], "644");
  EXPECT_EQ(v["Finder Flags"], "0");
  EXPECT_EQ(v["Mac Type"], std::string(4, '\0'));  // none set
  // Dates: the long date and the long time joined by " : ".
  EXPECT_NE(v["Modification Date"].find(" : "), std::string::npos);
  // First and last position agree, so the value holds the separator exactly once; the one after
  // the label was already removed by values().
  EXPECT_EQ(v["Modification Date"].find(" : "), v["Modification Date"].rfind(" : "));

  // Only the first 32 bytes are the header; the size is the whole file's.
  v = values(lines(Str_NoteFile(FolderItem(String(temp_.path() + "forty")))));
  EXPECT_EQ(v["Header"], big.substr(0, 32));
  EXPECT_EQ(v["Data Size"], "40");
  EXPECT_EQ(v["Permissions"], "755");

  v = values(lines(Str_NoteFile(FolderItem(String(temp_.path() + "ten.bin")))));
  EXPECT_EQ(v["Header"], "123456789\x01");
  EXPECT_EQ(v["Data Size"], "10");
}

TEST_F(FileReport, EmptyUnreadableAndOddHeaders) {
  WriteFile(temp_.path() + "empty", "");
  WriteFile(temp_.path() + "small-crc", "x20172");  // its CRC-32 is 435B
  WriteFile(temp_.path() + "with-cr", "ab\rcd");
  std::filesystem::create_symlink(temp_.path() + "gone", temp_.path() + "dangling");

  std::map<std::string, std::string> v = values(lines(Str_NoteFile(FolderItem(String(temp_.path() + "empty")))));
  EXPECT_EQ(v["Header"], "");
  EXPECT_EQ(v["CRC"], "00000000");
  EXPECT_EQ(v["Data Size"], "0");

  v = values(lines(Str_NoteFile(FolderItem(String(temp_.path() + "small-crc")))));
  // The CRC is padded with zeros to eight digits.
  EXPECT_EQ(v["CRC"], "0000435B");

  // The header goes in unchanged, so a CR in it breaks its line.
  String report = Str_NoteFile(FolderItem(String(temp_.path() + "with-cr")));
  // Searched in the raw report, because lines() would split the header in two and values() needs a
  // separator in every line, which "cd" lacks.
  EXPECT_NE(report.bytes().find("\rHeader : ab\rcd\rCRC : "), std::string::npos);

  // A file that cannot be opened still gets every line, with an empty header.
  std::vector<std::string> dangling = lines(Str_NoteFile(FolderItem(String(temp_.path() + "dangling"))));
  EXPECT_EQ(dangling.size(), 15u);
  v = values(dangling);
  EXPECT_EQ(v["Header"], "");
  EXPECT_EQ(v["CRC"], "00000000");
  EXPECT_EQ(v["Finder Flags"], "8000");  // a link is an alias

  // A named pipe has no bytes to read: the report must not wait for a writer.
  ASSERT_EQ(mkfifo((temp_.path() + "pipe").c_str(), 0600), 0);
  v = values(lines(Str_NoteFile(FolderItem(String(temp_.path() + "pipe")))));
  EXPECT_EQ(v["Name"], "pipe");
  EXPECT_EQ(v["Header"], "");
  EXPECT_EQ(v["Data Size"], "0");
}

TEST_F(FileReport, AFolderHasItsEntryCountInPlaceOfSizes) {
  std::filesystem::create_directory(temp_.path() + ".box");
  // The hidden ".c" counts as an entry too, which makes the expected count 3.
  for (const char* name : {"a", "b", ".c"}) WriteFile(temp_.path() + ".box/" + name, "x");
  chmod((temp_.path() + ".box").c_str(), 0750);
  FolderItem box(String(temp_.path() + ".box"));

  std::vector<std::string> report = lines(Str_NoteFile(box));
  // Count replaces both Data Size and Resource Size, so a folder has 14 lines where a file has 15.
  EXPECT_EQ(labels(report), (std::vector<std::string>{"Name", "Creation Date", "Modification Date", "Header", "CRC",
                                                      "Count", "Owner", "Mac Creator", "Mac Type", "Absolute Path",
                                                      "UID", "GUID", "Permissions", "Finder Flags"}));
  std::map<std::string, std::string> v = values(report);
  EXPECT_EQ(v["Header"], "");
  EXPECT_EQ(v["CRC"], "00000000");
  EXPECT_EQ(v["Count"], "3");
  EXPECT_EQ(v["Permissions"], "750");
  EXPECT_EQ(v["Finder Flags"], "4000");  // hidden by its leading "."

  // Checked only where both setters report success, since type and creator cannot be stored
  // everywhere.
  if (box.SetMacType("fold") && box.SetMacCreator("LQAY")) {
    v = values(lines(Str_NoteFile(box)));
    EXPECT_EQ(v["Mac Type"], "fold");
    EXPECT_EQ(v["Mac Creator"], "LQAY");
  }
  // 5000 is 4000 for the leading "." plus 1000 for the lock. A failed EXPECT_EQ does not leave the
  // test, so the lock is still taken off afterwards; a folder left immutable could not be deleted.
  if (box.SetLocked(true)) {
    EXPECT_EQ(values(lines(Str_NoteFile(box)))["Finder Flags"], "5000");
    box.SetLocked(false);
  }
}

}  // namespace
