#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>

#include "base/Text.h"
#include "tests/support/ToolProcess.h"
#include "tests/support/failing_disk/FailingDisk.h"
#include "tools/common/OutputFile.h"
#include "tools/common/PageCache.h"
#include "tools/delvescan/io/ByteSource.h"
#include "tools/delvescan/samples/Samples.h"

// The scanner and the extraction tool on a disk that fails: read errors on
// chosen sectors inside files and between them, a slow area, and a disk that
// dies in the middle of the work. Each runs on the failing disk's file and on
// a read-only loop device over it.
namespace {

using testsupport::FailingDisk;
using tooltest::Session;
using tooltest::Sh;
using tooltest::TempDir;
using tooltest::ToolPath;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kSector = 512;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A read-only loop device over a file, reading it around the page cache where
// the kernel allows, so a bad sector of the file stays one bad sector.
struct ReadOnlyLoop {
  std::string device;
  explicit ReadOnlyLoop(const std::string& file) {
    if (::geteuid() != 0) return;
    std::string out = Sh("losetup -r --direct-io=on -f --show '" + file + "' 2>/dev/null");
    if (out.empty()) out = Sh("losetup -r -f --show '" + file + "' 2>/dev/null");
    device = std::string(base::Trim(out));
  }
  ~ReadOnlyLoop() {
    if (!device.empty()) Sh("losetup -d " + device);
  }
};

// Files planted in noise, and bad sectors: two alone and a run of 20 inside
// the second file, a run of 64 between the third and the fourth, a run of 300
// inside the fifth.
struct Disk {
  TempDir dir;
  std::string image = dir / "disk.img";
  std::vector<delvescan::samples::Planted> files;
  std::set<uint64_t> bad;  // sectors
  uint64_t size = 0;
  Disk() {
    delvescan::samples::ImageBuilder b(image, 32);
    for (const char* kind : {"jpeg", "png", "zip", "pdf", "gif", "wav", "bmp"}) {
      b.align(4096);
      b.noise(64 * 1024 + 4096 * (b.rng()() % 16));
      files.push_back(b.plant(kind, 300000));
    }
    b.noise(1 << 20);
    b.align(1 << 20);
    size = b.position();
    auto inFile = [&](size_t i, uint64_t at) { return (files[i].start + at) / kSector; };
    bad.insert(inFile(1, 1000));
    bad.insert(inFile(1, 150000));
    for (uint64_t s = 0; s < 20; ++s) bad.insert(inFile(1, 200000) + s);
    const uint64_t between = (files[2].start + files[2].length + files[3].start) / 2 / kSector - 32;
    for (uint64_t s = 0; s < 64; ++s) bad.insert(between + s);
    for (uint64_t s = 0; s < 300; ++s) bad.insert(inFile(4, 50000) + s);
  }
  std::string badList() const {
    std::string list;
    for (uint64_t s : bad) list += (list.empty() ? "" : ",") + std::to_string(s);
    return list;
  }
  uint64_t badIn(const delvescan::samples::Planted& f) const {
    uint64_t n = 0;
    for (uint64_t s : bad)
      if (s * kSector < f.start + f.length && (s + 1) * kSector > f.start) ++n;
    return n;
  }
};

struct ScanRun {
  std::vector<uint64_t> starts;
  uint64_t badBlocks = 0;
  std::string lastProgress;
  std::vector<std::string> fatal;
  std::vector<std::string> lines;
};

void StartScan(Session& tool, const std::string& device, uint64_t size) {
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  std::string n = std::to_string(size);
  tool.sendLine("-v -o 0 -l " + n + " -t " + n + " -b 512 -x 00010 -e disk  -a " + ToolPath("Delvelist") + "//");
  ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + device + "//");
}

void Take(ScanRun& r, const std::string& l) {
  r.lines.push_back(l);
  auto f = base::Split(l, ',');
  if (f.size() > 3 && f[2] == "filefound") r.starts.push_back(base::ParseU64(f[1]).value_or(0));
  if (f.size() == 3 && f[1] == "BadBlock") r.badBlocks = base::ParseU64(f[2]).value_or(0);
  if (f.size() == 3 && f[2] == "FilesCreated") r.lastProgress = l;
  if (l.rfind("FATALDISKERROR:", 0) == 0) r.fatal.push_back(l);
}

ScanRun Scan(const std::string& device, uint64_t size) {
  Session tool(ToolPath("Delvescan"));
  ScanRun r;
  StartScan(tool, device, size);
  for (const auto& l : tool.until("Delvemark,prompt:", 240000)) Take(r, l);
  tool.sendLine("q");
  tool.next();
  return r;
}

// Extracts every planted file with the extraction tool; per file its bytes
// and the bad blocks its own range added to the running count.
struct Extracted {
  std::vector<std::string> bytes;
  std::vector<uint64_t> badBlocks;
  std::vector<std::string> fatal;
};

Extracted Extract(const std::string& device, const Disk& disk, const TempDir& out) {
  Session tool(ToolPath("Gleanwell"), {}, Session::Mode::Pipes, {"SUDO_UID="});
  Extracted e;
  uint64_t running = 0;
  auto nextPrompt = [&]() -> std::string {
    while (auto l = tool.line(120000)) {
      if (l->size() == 3 && l->rfind("#,", 0) == 0) return *l;
      auto f = base::Split(*l, ',');
      if (f.size() == 3 && f[1] == "BadBlock") running = base::ParseU64(f[2]).value_or(0);
      if (l->rfind("FATALDISKERROR:", 0) == 0) e.fatal.push_back(*l);
    }
    return "(end)";
  };
  uint64_t before = 0;
  for (size_t i = 0; i < disk.files.size(); ++i) {
    const auto& f = disk.files[i];
    std::string path = out / ("file" + std::to_string(i));
    std::ofstream(path).close();
    EXPECT_EQ(nextPrompt(), "#,0");
    tool.sendLine(i == 0 ? "1" : "2");
    if (i == 0) {
      EXPECT_EQ(nextPrompt(), "#,1");
      tool.sendLine(device);
    }
    EXPECT_EQ(nextPrompt(), "#,2");
    tool.sendLine("512");
    EXPECT_EQ(nextPrompt(), "#,3");
    tool.sendLine(toolio::OutputFileAnswer(path, toolio::FileIdentityAt(path).value()));
    EXPECT_EQ(nextPrompt(), "#,4");
    tool.sendLine(std::to_string(f.start) + "," + std::to_string(f.length));
    if (i > 0) {
      e.badBlocks.push_back(running - before);
      before = running;
    }
  }
  EXPECT_EQ(nextPrompt(), "#,0");
  e.badBlocks.push_back(running - before);
  tool.sendLine("0");
  tool.wait(60000);
  for (size_t i = 0; i < disk.files.size(); ++i) e.bytes.push_back(ReadFile(out / ("file" + std::to_string(i))));
  return e;
}

void CheckOnDevice(const Disk& disk, const std::string& device, const FailingDisk& fd) {
  ScanRun scan = Scan(device, disk.size);
  EXPECT_TRUE(scan.fatal.empty()) << ::testing::PrintToString(scan.fatal);
  EXPECT_EQ(scan.badBlocks, disk.bad.size()) << "exactly the sectors that could not be read";
  EXPECT_EQ(scan.lastProgress, "Delvemark," + std::to_string(disk.size) + ",FilesCreated");
  for (const auto& f : disk.files) {
    if (disk.badIn(f) == 0) {
      EXPECT_NE(std::find(scan.starts.begin(), scan.starts.end(), f.start), scan.starts.end()) << f.sample;
    }
  }
  auto counts = fd.counts();
  EXPECT_LE(counts.failed, disk.bad.size() * 3 / 2) << "failed reads for " << disk.bad.size() << " bad sectors";

  TempDir out;
  Extracted e = Extract(device, disk, out);
  EXPECT_TRUE(e.fatal.empty()) << ::testing::PrintToString(e.fatal);
  const std::string image = ReadFile(disk.image);
  ASSERT_EQ(e.bytes.size(), disk.files.size());
  for (size_t i = 0; i < disk.files.size(); ++i) {
    const auto& f = disk.files[i];
    SCOPED_TRACE(f.sample);
    std::string want = image.substr(f.start, f.length);
    for (uint64_t s : disk.bad)
      for (uint64_t at = std::max(s * kSector, f.start); at < std::min((s + 1) * kSector, f.start + f.length); ++at)
        want[at - f.start] = '\0';
    EXPECT_TRUE(e.bytes[i] == want) << "readable bytes as on the disk, unreadable ones zero";
    EXPECT_EQ(e.badBlocks[i], disk.badIn(f));
  }
}

TEST(FailingDisk, BadSectorsCostTheirOwnBytesAndEveryWholeFileComesBackIntact) {
  Disk disk;
  FailingDisk fd(disk.image, {"--bad=" + disk.badList(), "--slow=4096+2048:2000"});
  if (!fd.mounted()) GTEST_SKIP() << fd.error();
  {
    SCOPED_TRACE("the failing disk's file");
    CheckOnDevice(disk, fd.path(), fd);
  }
  fd.command("reset");
  ReadOnlyLoop loop(fd.path());
  if (loop.device.empty()) GTEST_SKIP() << "no read-only loop device (needs root and /dev/loop-control)";
  SCOPED_TRACE("a read-only loop device over it");
  CheckOnDevice(disk, loop.device, fd);
}

// A disk that dies in the middle of a scan or an extraction ends the tool with
// FATALDISKERROR soon after, not with a scan of "bad blocks" to the end.
TEST(FailingDisk, ADiskThatDiesEndsTheWorkWithAFatalError) {
  TempDir dir;
  std::string image = dir / "disk.img";
  const uint64_t size = 96ull << 20;
  {
    delvescan::samples::ImageBuilder b(image, 33);
    b.noise(size);
  }
  for (bool viaLoop : {false, true}) {
    SCOPED_TRACE(viaLoop ? "through a loop device" : "on the file");
    // Every read is slow, so the work is still going when the disk dies; a
    // failed read costs 5 ms (through a loop device the kernel's own page
    // cache tries some hundreds of reads before the tool sees the first error).
    FailingDisk fd(image, {"--slow=0+1000000000:5000", "--fail-delay-ms=5"});
    if (!fd.mounted()) GTEST_SKIP() << fd.error();
    std::unique_ptr<ReadOnlyLoop> loop;
    if (viaLoop) {
      loop = std::make_unique<ReadOnlyLoop>(fd.path());
      if (loop->device.empty()) GTEST_SKIP() << "no read-only loop device (needs root and /dev/loop-control)";
    }
    const std::string device = viaLoop ? loop->device : fd.path();

    Session scanner(ToolPath("Delvescan"));
    StartScan(scanner, device, size);
    ScanRun r;
    while (r.lastProgress.empty()) {
      auto l = scanner.line(60000);
      ASSERT_TRUE(l) << "no progress before the disk died";
      Take(r, *l);
    }
    ASSERT_TRUE(fd.command("die"));
    const auto died = Clock::now();
    while (r.fatal.empty()) {
      auto l = scanner.line(10000);
      if (!l) break;
      Take(r, *l);
    }
    const auto seconds = std::chrono::duration<double>(Clock::now() - died).count();
    ASSERT_EQ(r.fatal.size(), 1u) << ::testing::PrintToString(r.lines);
    EXPECT_LT(seconds, 10.0);
    EXPECT_NE(r.fatal[0].find("stopped answering"), std::string::npos) << r.fatal[0];
    EXPECT_EQ(r.badBlocks, 0u) << "the dead disk is not counted as bad blocks";
  }
}

TEST(FailingDisk, AnExtractionFromADiskThatDiesEndsWithAFatalError) {
  TempDir dir;
  std::string image = dir / "disk.img";
  {
    delvescan::samples::ImageBuilder b(image, 34);
    b.noise(96ull << 20);
  }
  FailingDisk fd(image, {"--slow=0+1000000000:5000", "--fail-delay-ms=20", "--die-after-reads=40"});
  if (!fd.mounted()) GTEST_SKIP() << fd.error();
  std::string out = dir / "out.bin";
  std::ofstream(out).close();
  Session tool(ToolPath("Gleanwell"), {}, Session::Mode::Pipes, {"SUDO_UID="});
  const std::string source = fd.path();
  const std::string made = toolio::OutputFileAnswer(out, toolio::FileIdentityAt(out).value());
  for (const std::string& answer : {std::string("1"), source, std::string("512"), made, std::string("0,100663296")}) {
    auto prompt = tool.line(20000);
    ASSERT_TRUE(prompt && prompt->rfind("#,", 0) == 0);
    tool.sendLine(answer);
  }
  std::vector<std::string> lines;
  std::string fatal;
  while (auto l = tool.line(60000)) {
    lines.push_back(*l);
    if (l->rfind("FATALDISKERROR:", 0) == 0) {
      fatal = *l;
      break;
    }
  }
  EXPECT_NE(fatal.find("stopped answering"), std::string::npos) << ::testing::PrintToString(lines);
  EXPECT_EQ(tool.line(10000), "#,E,SourceLost");
  auto status = tool.wait(10000);
  ASSERT_TRUE(status) << "the tool goes on after its source is lost";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
}

// Six files, every read slow, and a failed read costing 300 ms as on a dying
// disk: the disk dies during the salvage. The tool says so and ends after a
// handful of failed reads, whichever way it was reading when the disk died
// (the kernel's copy through the page cache, or its own careful reads after
// a bad sector), and counts none of them as bad blocks.
TEST(FailingDisk, ASalvageOfSeveralFilesEndsSoonAfterTheDiskDies) {
  TempDir dir;
  std::string image = dir / "disk.img";
  {
    delvescan::samples::ImageBuilder b(image, 35);
    b.noise(64ull << 20);
  }
  for (bool badSectorFirst : {false, true}) {
    SCOPED_TRACE(badSectorFirst ? "after a bad sector" : "on a disk that read well");
    std::vector<std::string> options{"--slow=0+1000000000:20000", "--fail-delay-ms=300"};
    if (badSectorFirst) options.push_back("--bad=200+1");
    FailingDisk fd(image, options);
    if (!fd.mounted()) GTEST_SKIP() << fd.error();
    ReadOnlyLoop loop(fd.path());
    if (loop.device.empty()) GTEST_SKIP() << "no read-only loop device (needs root and /dev/loop-control)";
    Session tool(ToolPath("Gleanwell"), {}, Session::Mode::Pipes, {"SUDO_UID="});
    std::vector<std::string> lines;
    std::optional<Clock::time_point> died;
    uint64_t copied = 0;
    for (int file = 0; file < 6; ++file) {
      const std::string out = dir / ("out" + std::to_string(file));
      std::ofstream(out).close();
      const std::string range = std::to_string(file * (8 << 20) + 4096) + ",3000000";
      std::vector<std::string> answers{file == 0 ? "1" : "2"};
      if (file == 0) answers.push_back(loop.device);
      answers.push_back("512");
      answers.push_back(toolio::OutputFileAnswer(out, toolio::FileIdentityAt(out).value()));
      answers.push_back(range);
      bool ended = false;
      for (const std::string& answer : answers) {
        std::optional<std::string> l;
        while ((l = tool.line(120000)) && !(l->size() == 3 && l->rfind("#,", 0) == 0)) {
          lines.push_back(*l);
          if (l->rfind("#,5,", 0) == 0) copied += base::ParseU64(l->substr(4)).value_or(0);
          // The disk dies once two files are out.
          if (!died && copied >= 6000000) {
            ASSERT_TRUE(fd.command("reset"));  // failed reads are counted from the death on
            ASSERT_TRUE(fd.command("die"));
            died = Clock::now();
          }
        }
        if (!l) {
          ended = true;
          break;
        }
        tool.sendLine(answer);
      }
      if (ended) break;
    }
    while (auto l = tool.line(30000)) lines.push_back(*l);
    ASSERT_TRUE(died) << ::testing::PrintToString(lines);
    const double seconds = std::chrono::duration<double>(Clock::now() - *died).count();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "#,E,SourceLost") << ::testing::PrintToString(lines);
    EXPECT_NE(lines[lines.size() - 2].find("stopped answering"), std::string::npos) << lines[lines.size() - 2];
    const auto counts = fd.counts();
    std::cout << "the disk died; the tool ended " << seconds << " s later, after " << counts.failed
              << " failed reads\n";
    // Through the loop device one read of the tool may cost several of the
    // failing disk's (its file's own read-ahead); ten seconds' worth at most.
    EXPECT_LE(counts.failed, 33u) << "failed reads since the death, at 300 ms each";
    EXPECT_LT(seconds, 10.0);
    std::string lastBad = "#,BadBlock,0";
    for (const std::string& l : lines)
      if (l.rfind("#,BadBlock,", 0) == 0) lastBad = l;
    EXPECT_EQ(lastBad, badSectorFirst ? "#,BadBlock,1" : "#,BadBlock,0")
        << "the dead disk's failures are no bad blocks";
  }
}

// Reads in flight ahead of the scan on a failing disk: a read that fails is
// handed to the careful reading, which searches it without making it again,
// so the bad sectors are counted exactly and cost no more failed reads than
// reading one piece at a time does.
TEST(FailingDisk, AReadInFlightThatFailsIsSearchedNotMadeAgain) {
  TempDir dir;
  std::string image = dir / "disk.img";
  {
    delvescan::samples::ImageBuilder b(image, 36);
    b.noise(48 << 20);
  }
  const std::string bytes = ReadFile(image);
  // Each past the careful stretch after the one before, so each is met by a
  // read in flight: inside a block, at a block's end and start, and a run.
  std::set<uint64_t> bad;
  for (uint64_t at : {(1ull << 20) + 3000, (12ull << 20) + 262000, (23ull << 20) + 262144}) bad.insert(at / kSector);
  for (uint64_t s = 0; s < 40; ++s) bad.insert((34ull << 20) / kSector + 300 + s);
  std::string list;
  for (uint64_t s : bad) list += (list.empty() ? "" : ",") + std::to_string(s);
  uint64_t failedOneAtATime = 0;
  for (bool inFlight : {false, true}) {
    SCOPED_TRACE(inFlight ? "reads in flight" : "one read at a time");
    // A failed read costs what it does on a failing disk, so both searches
    // go sector by sector however busy the machine is.
    FailingDisk fd(image, {"--bad=" + list, "--fail-delay-ms=20"});
    if (!fd.mounted()) GTEST_SKIP() << fd.error();
    delvescan::DeviceSource source(fd.path(), 512);
    source.readInFlight = inFlight;
    std::string got;
    for (uint64_t off = 0; off < source.size(); off += delvescan::ByteSource::kBlockBytes) {
      source.release(off);
      const auto block = source.block(off);
      got.append(reinterpret_cast<const char*>(block.data), block.valid);
    }
    std::string want = bytes;
    for (uint64_t s : bad) want.replace(s * kSector, kSector, kSector, '\0');
    EXPECT_TRUE(got == want) << "readable bytes as on the disk, unreadable ones zero";
    EXPECT_EQ(source.badBlocks(), bad.size());
    if (!inFlight) {
      failedOneAtATime = fd.counts().failed;
      continue;
    }
    if (source.readsInFlight() == 0) GTEST_SKIP() << "no reads around the page cache in flight on this disk here";
    EXPECT_LE(fd.counts().failed, failedOneAtATime);
  }
}

// The failing disk is served over FUSE, which the system cannot read from
// the page cache alone: a read of the cache alone declines without reaching
// the disk, so only the rescue reader reads it, and the scan neither splits
// nor reads ahead beside it.
TEST(FailingDisk, AReadOfTheCacheAloneNeverReachesTheDisk) {
  TempDir dir;
  std::string image = dir / "disk.img";
  {
    delvescan::samples::ImageBuilder b(image, 35);
    b.noise(4 << 20);
  }
  FailingDisk fd(image, {});
  if (!fd.mounted()) GTEST_SKIP() << fd.error();
  const int disk = ::open(fd.path().c_str(), O_RDONLY);
  ASSERT_GE(disk, 0);
  fd.command("reset");
  char buffer[4096];
  EXPECT_EQ(toolio::ReadCachedOnly(disk, buffer, sizeof buffer, 1 << 20), -1);
  EXPECT_EQ(toolio::ReadCachedOnly(disk, buffer, sizeof buffer, 2 << 20), -1) << "declined again";
  EXPECT_EQ(fd.counts().reads, 0u);
  // Read once through the cache, so the cache holds the disk.
  std::string whole(4 << 20, '\0');
  for (size_t at = 0; at < whole.size(); at += 1 << 20)
    ASSERT_EQ(::pread(disk, whole.data() + at, 1 << 20, static_cast<off_t>(at)), 1 << 20);
  ::close(disk);
  delvescan::DeviceSource source(fd.path(), 512);
  EXPECT_EQ(source.cachedCopy(0, source.size()), nullptr) << "no second half from a copy it cannot read";
}

}  // namespace
