// Input the scanner refuses at once rather than waiting on it or reading it
// without end: sources that are neither disk images nor block devices, and
// lines longer than any the protocol has.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/tools_delvescan/ProtocolSupport.h"
#include "tests/support/ToolProcess.h"

namespace delvescan {
namespace {

using testing::ListArg;
using testing::PreviewLine;
using testing::ScannerPath;
using testing::TempDir;
using tooltest::Session;

}  // namespace

// A FIFO would hold the scanner in its open, /dev/zero would be scanned
// forever (a scan without -l or -t runs to the end of the source), and a
// folder has no bytes: each is refused, for a scan and for an extraction.
TEST(RefusedInput, SourcesThatAreNeitherImagesNorBlockDevices) {
  TempDir dir;
  mkfifo((dir / "fifo").c_str(), 0600);
  std::filesystem::create_directory(dir / "folder");
  Session tool(ScannerPath());
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  for (const std::string& source : {dir / "fifo", std::string("/dev/zero"), dir / "folder"}) {
    for (const std::string& line :
         {"-v -o 0 -b 512 -x 00010 -e disk " + ListArg(), PreviewLine(0, 100, "JPEG Image", 1000, dir / "out")}) {
      SCOPED_TRACE(source + " with " + line);
      tool.sendLine(line);
      ASSERT_EQ(tool.next(5000), "Delvemark,SourceFile,prompt:");
      tool.sendLine("-d " + source + "//");
      EXPECT_EQ(tool.next(5000), "FATALDISKERROR:cannot open " + source + ": is not a regular file or a block device");
      ASSERT_EQ(tool.next(5000), "Delvemark,prompt:");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "no output before the source is known to be good";
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

// An over-long line is reported by its length and dropped, not echoed back;
// the prompt's answer is the next line.
TEST(RefusedInput, OverLongLinesAreDroppedNotEchoed) {
  Session tool(ScannerPath());
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  tool.sendLine("-o " + std::string(1 << 20, '7'));
  EXPECT_EQ(tool.next(),
            "Delvemark,0,Error,an input line of 1048579 bytes was dropped (lines are limited to 65536 bytes)");
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
  EXPECT_EQ(tool.next(), "<eof>");
}

}  // namespace delvescan
