/*
 * Pins down the exact text that the scan code sends to its command-line tools, and how it reads
 * the free-space map that comes back. Argument lines are compared character for character, blanks
 * and the closing slashes included. The later tests cover the offset where a resumed scan starts,
 * worked out from the files already found, and the turning of map records in sectors into byte
 * ranges that stay within the device.
 */
#include "scan/ScanArguments.h"

#include <gtest/gtest.h>

#include <string>

#include "scan/FreeSpaceMap.h"

namespace {

// Everything is fixed except the media kind and the custom-format file, the two values that change
// the shape of a line. The size is text and reappears unchanged after -t.
ScanLineValues Values(const char* media, const char* custom = "") {
  return {.sizeText = "8388608",
          .blockSize = "512",
          .flags = "00010",
          .mediaKind = media,
          .resourcesPath = "/opt/Lanternquay/Resources/",
          .customFormatFile = custom};
}

TEST(ScanArguments, LinesCarryEveryValueAndBlankInTheirPlace) {
  EXPECT_EQ(EntireDeviceLine(Values("disk"), 0, 8388608).toStdString(),
            "-v -o 0 -l 8388608 -t 8388608 -b 512 -x 00010 -e disk -a /opt/Lanternquay/Resources/Delvelist//");
  // A media kind with its blank puts two blanks before -a and before -t.
  EXPECT_EQ(EntireDeviceLine(Values("CD "), 4096, 8384512).toStdString(),
            "-v -o 4096 -l 8384512 -t 8388608 -b 512 -x 00010 -e CD  -a /opt/Lanternquay/Resources/Delvelist//");
  // A segment line orders its options differently from an entire-device line: -b comes before -l,
  // and -t follows the media kind. It has two blanks before -a whatever the media kind.
  EXPECT_EQ(SegmentLine(Values("disk "), 1048576, 65536).toStdString(),
            "-v -o 1048576 -b 512 -l 65536 -x 00010 -e disk  -t 8388608  -a /opt/Lanternquay/Resources/Delvelist//");
  EXPECT_EQ(SegmentLine(Values("CD "), 0, 512).toStdString(),
            "-v -o 0 -b 512 -l 512 -x 00010 -e CD  -t 8388608  -a /opt/Lanternquay/Resources/Delvelist//");
  // The custom-format file only when there is one.
  EXPECT_EQ(EntireDeviceLine(Values("disk", "/home/u/.config/lq/Sigledger"), 0, 10).toStdString(),
            "-v -o 0 -l 10 -t 8388608 -b 512 -x 00010 -e disk -a /opt/Lanternquay/Resources/Delvelist// -c "
            "/home/u/.config/lq/Sigledger//");
  EXPECT_EQ(SegmentLine(Values("disk", "/c/Sigledger"), 0, 10).toStdString(),
            "-v -o 0 -b 512 -l 10 -x 00010 -e disk -t 8388608  -a /opt/Lanternquay/Resources/Delvelist// -c "
            "/c/Sigledger//");
  EXPECT_EQ(SourceLine("/dev/loop3p1").toStdString(), "-d /dev/loop3p1//");
}

TEST(ScanArguments, SlowScanAddsASixthFlag) {
  EXPECT_EQ(ScanFlags("00010", false), "00010");
  EXPECT_EQ(ScanFlags("00010", true).toStdString(), "000101");
}

TEST(ScanArguments, CommandsQuoteTheDeviceAndKeepTheMarker) {
  // The tool folder arrives already quoted and passes through unchanged. Only the device is
  // escaped: its letters and digits become octal, so "d" is \144 and "1" is \61, while the slashes
  // stay.
  EXPECT_EQ(FreeSpaceMapCommand("sudo ", "nice -n -10 $'\\122'/", "/dev/sda1").toStdString(),
            "sudo nice -n -10 $'\\122'/Voidchart $'/\\144\\145\\166/\\163\\144\\141\\61'");
  // The backslash is for the shell, which prints the marker with a plain comma.
  EXPECT_EQ(SetupMarkerCommand().toStdString(), "echo COMPLETED\\,Setup");
  EXPECT_EQ(ScannerCommand("sudo ", "R/", ";sudo -k").toStdString(), "sudo R/Delvescan;sudo -k");
  EXPECT_EQ(ScannerCommand("", "R/", "").toStdString(), "R/Delvescan");
}

TEST(ScanArguments, AResumedScanStartsAtAFoundFile) {
  // From three records on, the scan resumes at the third-highest start: with five, 5000 and 4000
  // are passed over and 3000 is taken. A single record gives its own start, and an empty store
  // gives 0.
  const struct {
    size_t records;
    uint64_t offset;
  } cases[] = {{0, 0}, {1, 1000}, {3, 1000}, {4, 2000}, {5, 3000}};
  for (const auto& c : cases) {
    FoundFiles files;
    // Starts 1000, 2000, ... arriving highest first.
    for (size_t i = c.records; i > 0; --i) files.Add("e", "T", i * 1000, 10, "/dev/a");
    EXPECT_EQ(ResumeOffset(files), c.offset) << c.records << " records";
  }
}

TEST(FreeSpaceMap, SegmentsComeInSectorsAndStayOnTheDevice) {
  // Map fields are decimal numbers padded with zeros to 20 digits, the width of the largest 64-bit
  // value.
  auto digits = [](uint64_t n) {
    std::string text = std::to_string(n);
    return std::string(20 - text.size(), '0') + text;
  };
  // After the prefix come the count, 3, and then a start and a length for each segment, in sectors
  // of 512 bytes. Sector 100 thus becomes byte 51200.
  const std::string line =
      "VDB,Blankspace" + digits(3) + digits(0) + digits(8) + digits(100) + digits(4) + digits(16000) + digits(1000);
  EXPECT_EQ(FreeSpaceMap::SegmentCount(line), 3u);
  const uint64_t device = 8 * 1024 * 1024;  // 16384 sectors
  auto first = FreeSpaceMap::SegmentAt(line, 0, device);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->start, 0u);
  EXPECT_EQ(first->length, 4096u);
  EXPECT_EQ(FreeSpaceMap::SegmentAt(line, 1, device)->start, 51200u);
  auto last = FreeSpaceMap::SegmentAt(line, 2, device);  // runs past the end: cut
  ASSERT_TRUE(last);
  EXPECT_EQ(last->start, 16000u * 512);
  // The record asks for sectors 16000 to 17000, but the device ends at 16384, so 384 sectors or
  // 196608 bytes remain.
  EXPECT_EQ(last->length, device - 16000u * 512);
  EXPECT_FALSE(FreeSpaceMap::SegmentAt(line, 3, device));
  EXPECT_FALSE(FreeSpaceMap::SegmentAt(line, 2, 1000));  // wholly past the end

  // A count larger than the records that follow: only those there are.
  const std::string cut = "VDB,Blankspace" + digits(5) + digits(1) + digits(2);
  // The count is reported as written, so a caller must still expect SegmentAt to give nothing for
  // an index below it.
  EXPECT_EQ(FreeSpaceMap::SegmentCount(cut), 5u);
  EXPECT_TRUE(FreeSpaceMap::SegmentAt(cut, 0, device));
  EXPECT_FALSE(FreeSpaceMap::SegmentAt(cut, 1, device));
  EXPECT_EQ(FreeSpaceMap::SegmentCount("VDB,Blankspace"), 0u);
  // Twenty nines do not fit in 64 bits, so the count stops at the maximum instead of wrapping
  // round.
  EXPECT_EQ(FreeSpaceMap::SegmentCount("VDB,Blankspace" + std::string(20, '9')), UINT64_MAX);
  // This index is below that count, yet no record follows. Working out its position must not
  // overflow into a place inside the line.
  EXPECT_FALSE(FreeSpaceMap::SegmentAt("VDB,Blankspace" + std::string(20, '9'), UINT64_MAX - 1, device));
}

}  // namespace
