/*
 * Checks the plain functions that turn one line of tool output, or a few numbers, into something
 * the scan can use. A line is first sorted into a kind, and a found-file line is then split into
 * its fields; position and bad-block text are worked out from counts alone. No scan object or
 * state is involved, so each expectation stands by itself.
 */
#include "scan/ScanOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using K = ScanLineKind;

// Specific kinds must be tried before the general one: "Delvemark,prompt:" also begins like an
// OtherScanner line. An unknown word after "Delvemark," still counts as the scanner's, while one
// after "VDB," falls through to Other.
TEST(ScanOutput, EachLineGoesToTheFirstRowThatMatchesIt) {
  const struct {
    const char* line;
    ScanLineKind kind;
  } rows[] = {
      {"Delvemark,prompt:", K::ArgumentPrompt},
      {"Delvemark,SourceFile,prompt:", K::SourcePrompt},
      {"ALLDONE", K::QueueEnd},
      {"bash-5.2# ALLDONE", K::QueueEnd},  // a prompt in front of the marker
      {"Delvemark,1048576,FilesCreated", K::Progress},
      {"Delvemark,1048576,filescreated", K::Progress},  // fields ignore case
      {"Delvemark,BadBlock,8", K::BadBlocks},
      {"Delvemark,BADBLOCK,8", K::BadBlocks},
      {"Delvemark,4096,filefound,512,jpg,JPEG Image,1,8,1,/dev/sdz", K::FileFound},
      {"Delvemark,4096,FileFound,512,jpg,JPEG Image,1,8,1,/dev/sdz", K::FileFound},
      {"Delvemark,0,Finished", K::Finished},
      {"Delvemark,0,finished", K::Finished},
      {"Delvemark,0,Continue?", K::Question},
      {"Delvemark,0,Warning,custom formats unreadable", K::Warning},
      {"Delvemark,0,ArgumentError,-q", K::Error},
      {"Delvemark,0,Error,out of memory", K::Error},
      {"Delvemark,0,Notice,x", K::OtherScanner},
      {"Delvemark,", K::OtherScanner},
      {"FATALDISKERROR:read error at 4096", K::FatalDiskError},
      {"VDB,embedded_start,0", K::MapEmbeddedStart},
      {"VDB,blockSize,4096", K::MapBlockSize},
      {"VDB,totalBlocks,2000", K::MapTotalBlocks},
      {"VDB,Blankspace00000000000000000000", K::MapSegments},
      {"COMPLETED,Setup", K::SetupDone},
      {"delvemark,prompt:", K::Other},  // tags are byte for byte
      {"VDB,unknown,1", K::Other},
      {"AUTHENTICATED", K::Other},
      {"", K::Other},
  };
  for (const auto& row : rows) EXPECT_EQ(ClassifyScanLine(row.line), row.kind) << row.line;
}

// The source is the one field that may hold commas, so its byte length precedes it. Here 18 covers
// "/dev/odd,name,here" exactly, and the text from the next slash on is left out.
TEST(ScanOutput, AFoundFilesSourceIsItsLengthInBytesCommasAndAll) {
  FoundFileLine found =
      ReadFoundFileLine("Delvemark,1234567,filefound,4096,jpg,JPEG Image,1,18,1,/dev/odd,name,here/ and more");
  EXPECT_EQ(found.start, 1234567u);
  EXPECT_EQ(found.length, 4096u);
  EXPECT_EQ(found.extension, "jpg");
  EXPECT_EQ(found.type, "JPEG Image");
  EXPECT_EQ(found.source.toStdString(), "/dev/odd,name,here");

  // Missing fields read as empty and 0; a source shorter than announced is what there is.
  found = ReadFoundFileLine("Delvemark,12,filefound");
  EXPECT_EQ(found.length, 0u);
  EXPECT_EQ(found.type, "");
  EXPECT_EQ(found.source, "");
  // 99 bytes are announced but only the 6 of "/dev/a" follow, so the length has to be cut to what
  // the line holds.
  EXPECT_EQ(ReadFoundFileLine("Delvemark,1,filefound,2,e,T,1,99,1,/dev/a").source, "/dev/a");
}

// The arguments are the tool's count, the start of the run, the bytes done in earlier segments,
// and the device size. The count runs on across segments, so 350 with 300 done is 50 into the
// current one, and 600 + 50 gives 650.
TEST(ScanOutput, ThePositionStaysOnTheDevice) {
  const uint64_t size = 1000;
  EXPECT_EQ(ScanPosition(300, 0, 0, size), 300u);      // whole device from 0
  EXPECT_EQ(ScanPosition(300, 200, 0, size), 500u);    // resumed at 200
  EXPECT_EQ(ScanPosition(350, 600, 300, size), 650u);  // 50 into the segment at 600
  EXPECT_EQ(ScanPosition(5000, 0, 0, size), size);     // a count past the end
  // A plain sum would wrap round to 998 and look like a valid position, so the limit has to hold
  // without overflowing.
  EXPECT_EQ(ScanPosition(UINT64_MAX, 999, 0, size), size);
  EXPECT_EQ(ScanPosition(100, 600, 300, size), 600u);  // a count behind the segments done
  EXPECT_EQ(ScanPosition(0, 2000, 0, size), size);     // a run start past the end
}

// The count is multiplied by the block size, given as text, and shown in units of 1024: 8 * 4096 =
// 32768 bytes, or 32.0 KB.
TEST(ScanOutput, BadBlocksShowAsBytes) {
  EXPECT_EQ(BadBlocksText(8, "4096"), "32.0 KB");
  EXPECT_EQ(BadBlocksText(0, "4096"), "0 Bytes");
  EXPECT_EQ(BadBlocksText(3, "512"), "1.5 KB");
  // An empty block size counts as 0, so even a non-zero number of bad blocks shows no bytes.
  EXPECT_EQ(BadBlocksText(3, ""), "0 Bytes");
}

}  // namespace
