#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::Scan;
using testing::TempDir;

// The found lines of both scans of one image made from the samples, against
// the lines recorded beside this test: work on the scanner's speed must not
// change what it finds. A change that means to (a format's end found more
// exactly) records the lines anew with LQ_RECORD_FOUND_LINES=1 and shows the
// difference in its commit.
// From the source folder ctest names: __FILE__ may be relative to the build.
const std::filesystem::path kRecorded =
    (std::getenv("LQ_SOURCE_DIR") ? std::filesystem::path(std::getenv("LQ_SOURCE_DIR")) / "tests/tools_delvescan"
                                  : std::filesystem::path(__FILE__).parent_path()) /
    "found-lines.txt";

std::string FoundLines() {
  TempDir dir;
  const std::string path = dir / "image.bin";
  {
    // Every sample kind three times: on a block boundary, off it, cut short;
    // between them noise, zeros and text-like slack.
    samples::ImageBuilder b(path, 2026);
    const auto kinds = samples::Kinds();
    for (int round = 0; round < 3; ++round)
      for (const auto& kind : kinds) {
        if (round == 1)
          b.noise(1 + b.rng()() % 511);
        else
          b.align(512);
        b.plant(kind, 2000 + b.rng()() % 200000, round == 2);
        if (b.rng()() % 3 == 0)
          b.zeros(b.rng()() % 8192);
        else
          b.noise(b.rng()() % 30000);
      }
    b.noise(65536);
    b.finish();
  }
  DeviceSource src(path, 512);
  std::ostringstream lines;
  for (bool slow : {false, true})
    for (const auto& r : Scan(src, slow))
      lines << (slow ? "bytes," : "fast,") << r.start << "," << r.length << "," << r.kind << ","
            << (r.estimated ? "estimated" : "exact") << "\n";
  return lines.str();
}

TEST(FoundLines, AreTheRecordedOnes) {
  const std::string found = FoundLines();
  if (std::getenv("LQ_RECORD_FOUND_LINES")) {
    std::ofstream(kRecorded) << found;
    GTEST_SKIP() << "recorded " << kRecorded;
  }
  std::ifstream in(kRecorded);
  ASSERT_TRUE(in) << "no recorded lines at " << kRecorded;
  std::stringstream recorded;
  recorded << in.rdbuf();
  // Line by line, so a difference names the file that changed.
  std::istringstream want(recorded.str()), got(found);
  for (int line = 1;; ++line) {
    std::string w, g;
    const bool more = static_cast<bool>(std::getline(want, w)), moreFound = static_cast<bool>(std::getline(got, g));
    if (!more && !moreFound) break;
    ASSERT_EQ(g, w) << "line " << line << " of " << kRecorded;
  }
}

}  // namespace
}  // namespace delvescan
