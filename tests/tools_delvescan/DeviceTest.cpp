/*
 * Runs the Delvescan tool on block devices backed by a temporary image and checks the lines it
 * prints. DeviceImage plants sample files and remembers their offsets, Loop turns the image into a
 * device, and ScanDevice holds the prompt dialogue and sorts the answers into a ScanResult. The
 * tests skip themselves without root or the device tools. Declaration order matters in them:
 * destructors run in reverse, so a device is taken down before the image under it is deleted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <unistd.h>

#include "base/Text.h"
#include "tests/tools_delvescan/ScanSupport.h"
#include "tests/support/ToolProcess.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::ResourcesDir;
using testing::TempDir;
using tooltest::Session;

// Output of a shell command, without its last line end; nullopt when it fails.
std::optional<std::string> Shell(const std::string& command) {
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  std::array<char, 4096> buf;
  while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  // A nonzero exit gives nullopt, while success without output gives an empty string. For a
  // pipeline the shell's status is that of the last command.
  if (::pclose(p) != 0) return std::nullopt;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A loop device over an image file, detached again at the end.
struct Loop {
  std::string device;
  explicit Loop(const std::string& image, bool readOnly) {
    // On failure the name stays empty, which tells the tests to skip and the destructor that there
    // is nothing to detach.
    if (auto d = Shell(std::string("losetup ") + (readOnly ? "-r " : "") + "-f --show " + image)) device = *d;
  }
  ~Loop() {
    if (!device.empty()) Shell("losetup -d " + device);
  }
};

struct ScanResult {
  std::vector<uint64_t> starts;
  std::vector<uint64_t> badBlockCounts;
  std::string lastProgress;
  std::vector<std::string> lines;
};

ScanResult ScanDevice(const std::string& device, uint64_t size, const std::string& flags) {
  Session tool(ResourcesDir() + "Delvescan");
  ScanResult r;
  // An unexpected prompt ends the dialogue with an empty result, which fails the callers' checks.
  if (tool.next() != "Delvemark,prompt:") return r;
  std::string n = std::to_string(size);
  tool.sendLine("-v -o 0 -l " + n + " -t " + n + " -b 512 -x " + flags + " -e disk  -a " + ResourcesDir() +
                "Delvelist//");
  if (tool.next() != "Delvemark,SourceFile,prompt:") return r;
  tool.sendLine("-d " + device + "//");
  r.lines = tool.until("Delvemark,prompt:", 120000);
  for (const auto& l : r.lines) {
    // "Delvemark,BadBlock,16" adds the total 16; a found line has more than three fields, with its
    // start in the second. Each FilesCreated line replaces the one before, so the last stays.
    auto f = base::Split(l, ',');
    if (f.size() > 3 && f[2] == "filefound") r.starts.push_back(*base::ParseU64(f[1]));
    if (f.size() == 3 && f[1] == "BadBlock") r.badBlockCounts.push_back(*base::ParseU64(f[2]));
    if (f.size() == 3 && f[2] == "FilesCreated") r.lastProgress = l;
  }
  tool.sendLine("q");
  tool.next();
  return r;
}

struct DeviceImage {
  TempDir dir;
  std::string path = dir / "disk.img";
  std::vector<samples::Planted> planted;
  uint64_t size = 0;
  DeviceImage() {
    samples::ImageBuilder b(path, 9);
    for (const char* kind : {"jpeg", "png", "zip", "pdf", "gif", "wav"}) {
      b.align(4096);
      b.noise(4096 * (1 + b.rng()() % 16));
      planted.push_back(b.plant(kind, 100000));
      b.noise(5000);
    }
    // Ending on a whole MiB makes the size a multiple of 512, so the sector count below loses
    // nothing.
    b.align(1 << 20);
    size = b.position();
  }
};

// The scanner opens its source read-only: a device that refuses writes scans
// like any other.
TEST(Devices, AReadOnlyLoopDeviceIsScanned) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  DeviceImage img;
  Loop loop(img.path, true);
  if (loop.device.empty()) GTEST_SKIP() << "no loop device could be set up here";
  auto r = ScanDevice(loop.device, img.size, "000101");
  EXPECT_EQ(r.lastProgress, "Delvemark," + std::to_string(img.size) + ",FilesCreated");
  std::vector<uint64_t> want;
  for (const auto& p : img.planted) want.push_back(p.start);
  EXPECT_EQ(r.starts, want) << ::testing::PrintToString(r.lines);
}

// A device with unreadable sectors (device-mapper's error target in the
// middle of the second file): the blocks are counted, reported as a running
// total, and the scan goes on to the files after them.
TEST(Devices, UnreadableSectorsAreCountedAndSkipped) {
  if (::geteuid() != 0) GTEST_SKIP() << "device-mapper needs root";
  if (!Shell("command -v dmsetup")) GTEST_SKIP() << "dmsetup is not installed";
  DeviceImage img;
  Loop loop(img.path, false);
  if (loop.device.empty()) GTEST_SKIP() << "no loop device could be set up here";
  const uint64_t sectors = img.size / 512;
  // In 512-byte sectors, on a page boundary: a file at 204800 gives 212992 / 4096 * 8 = 416, which
  // is 8192 bytes into it. Whole pages keep the count at 16 whether reads go by sector or by page.
  const uint64_t badAt = (img.planted[1].start + 8192) / 4096 * 8, badLen = 16;  // two pages
  std::string name = "lq-delvescan-" + std::to_string(::getpid());
  // Each row is start, length and target, and the rows must join without gaps: with badAt 416 they
  // cover 0 to 415, 416 to 431, and 432 to the end. The linear rows keep every sector at its own
  // offset.
  std::string table = "0 " + std::to_string(badAt) + " linear " + loop.device + " 0\n" + std::to_string(badAt) + " " +
                      std::to_string(badLen) + " error\n" + std::to_string(badAt + badLen) + " " +
                      std::to_string(sectors - badAt - badLen) + " linear " + loop.device + " " +
                      std::to_string(badAt + badLen) + "\n";
  if (!Shell("printf '" + table + "' | dmsetup create " + name)) GTEST_SKIP() << "device-mapper is not available here";
  // Declared after loop so that it is destroyed first: the mapping holds the loop device open.
  struct Remove {
    std::string name;
    ~Remove() { Shell("dmsetup remove --retry " + name); }
  } remove{name};
  auto r = ScanDevice("/dev/mapper/" + name, img.size, "00010");
  ASSERT_FALSE(r.badBlockCounts.empty()) << ::testing::PrintToString(r.lines);
  EXPECT_EQ(r.badBlockCounts.back(), badLen);
  for (size_t i = 1; i < r.badBlockCounts.size(); ++i) EXPECT_GT(r.badBlockCounts[i], r.badBlockCounts[i - 1]);
  EXPECT_EQ(r.lastProgress, "Delvemark," + std::to_string(img.size) + ",FilesCreated");
  // Only the second file, which has the hole in it, must be missing; other finds are allowed here,
  // unlike in the read-only test.
  for (size_t i : {0u, 2u, 3u, 4u, 5u})
    EXPECT_NE(std::find(r.starts.begin(), r.starts.end(), img.planted[i].start), r.starts.end())
        << img.planted[i].sample;
  EXPECT_EQ(std::find(r.starts.begin(), r.starts.end(), img.planted[1].start), r.starts.end());
}

}  // namespace
}  // namespace delvescan
