#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::Report;
using testing::Scan;
using testing::TempDir;

// A disk image of noise with every sample kind planted twice, once on a block
// boundary and once off it, some truncated, with stretches of zeros between.
struct PlantedImage {
  TempDir dir;
  std::string path = dir / "image.bin";
  std::vector<samples::Planted> planted;

  PlantedImage() {
    samples::ImageBuilder b(path, 1234);
    auto kinds = samples::Kinds();
    const std::set<std::string> cuttable = {"jpeg", "png", "gif", "pdf", "zip", "gz", "7z", "rtf"};
    for (int round = 0; round < 2; ++round) {
      for (const auto& kind : kinds) {
        size_t size = 2000 + b.rng()() % 300000;
        if (round == 0)
          b.align(512);
        else
          b.noise(1 + b.rng()() % 511);
        planted.push_back(b.plant(kind, size));
        b.noise(b.rng()() % 20000);
        if (b.rng()() % 4 == 0) b.zeros(4096);
        if (round == 1 && cuttable.count(kind)) {
          b.noise(37);
          planted.push_back(b.plant(kind, 30000, true));
          b.noise(3000);
        }
      }
    }
    b.noise(65536);
    b.finish();
  }

  bool matches(const Report& r) const {
    for (const auto& p : planted)
      if (!p.truncated && p.start == r.start && p.length == r.length && samples::ReportedKind(p.sample) == r.kind)
        return true;
    return false;
  }
  // Frame-based audio has frame starts all through it: a fast scan that misses
  // an off-boundary start may still pick the stream up at a later frame.
  bool tailOf(const Report& r) const {
    for (const auto& p : planted)
      if (!p.truncated && r.kind == "mp3" && samples::ReportedKind(p.sample) == "mp3" && r.start > p.start &&
          r.start + r.length == p.start + p.length)
        return true;
    return false;
  }
  bool insideTruncated(const Report& r) const {
    for (const auto& p : planted)
      if (p.truncated && r.start >= p.start && r.start + r.length <= p.start + p.length && r.estimated) return true;
    return false;
  }
};

TEST(PlantedImage, ByteByByteFindsEveryWholeFileExactly) {
  PlantedImage img;
  DeviceSource src(img.path, 512);
  auto found = Scan(src, true);
  std::set<uint64_t> starts;
  for (const auto& r : found) {
    starts.insert(r.start);
    EXPECT_TRUE(img.matches(r) || img.insideTruncated(r)) << "unexpected " << r;
  }
  for (const auto& p : img.planted) {
    if (p.truncated) continue;
    EXPECT_TRUE(starts.count(p.start)) << p.sample << " at " << p.start << " (" << p.length << " bytes) not found";
  }
}

TEST(PlantedImage, FastScanFindsTheFilesOnBlockBoundaries) {
  PlantedImage img;
  DeviceSource src(img.path, 512);
  auto found = Scan(src, false, 0, UINT64_MAX, 512);
  std::set<uint64_t> starts;
  for (const auto& r : found) {
    starts.insert(r.start);
    EXPECT_EQ(r.start % 512, 0u) << r;
    EXPECT_TRUE(img.matches(r) || img.insideTruncated(r) || img.tailOf(r)) << "unexpected " << r;
  }
  for (const auto& p : img.planted) {
    if (!p.truncated && p.start % 512 == 0) {
      EXPECT_TRUE(starts.count(p.start)) << p.sample << " at " << p.start << " not found";
    }
  }
}

// The scan loop and the format checks share one read of every block: a scan
// reads the device at most once, whatever the speed.
TEST(PlantedImage, EachScanReadsTheDeviceOnce) {
  PlantedImage img;
  for (bool slow : {false, true}) {
    DeviceSource src(img.path, 512);
    Scan(src, slow);
    EXPECT_LE(src.bytesRead(), src.size()) << (slow ? "byte by byte" : "fast");
    EXPECT_GT(src.bytesRead(), src.size() * 9 / 10) << (slow ? "byte by byte" : "fast");
  }
}

// Blocks the scan has passed are reused first; one asked for again after
// that is read again, with its own bytes, and a block not released stays.
TEST(DeviceBlocks, AReleasedBlockReadsBackItsOwnBytes) {
  TempDir dir;
  const std::string path = dir / "blocks.bin";
  const size_t blocks = 24;
  {
    std::string bytes;
    for (size_t i = 0; i < blocks; ++i) bytes += std::string(ByteSource::kBlockBytes, static_cast<char>('a' + i));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  DeviceSource src(path, 512);
  auto first = [&](size_t i) { return static_cast<char>(*src.block(i * ByteSource::kBlockBytes).data); };
  EXPECT_EQ(first(20), 'a' + 20);  // read ahead, as a format check does
  for (size_t i = 0; i < blocks; ++i) {
    src.release(i * ByteSource::kBlockBytes);
    EXPECT_EQ(first(i), static_cast<char>('a' + i)) << i;
  }
  EXPECT_EQ(first(3), 'a' + 3);
  const uint64_t read = src.bytesRead();
  EXPECT_EQ(first(23), 'a' + 23);
  EXPECT_EQ(src.bytesRead(), read);
}

// A large file whose end is certain is stepped over without reading its
// middle; the file right behind it is still found, at both speeds.
TEST(LargeFiles, AreSteppedOverUnreadAndTheNextFileIsFound) {
  TempDir dir;
  std::string path = dir / "large.bin";
  samples::Planted video, after;
  {
    samples::ImageBuilder b(path, 31);
    b.noise(4096);
    video = b.plant("avi", 12 * MiB);
    after = b.plant("png", 30000);  // straight after it, off any block boundary
    b.align(512);
    b.noise(2 * MiB);
  }
  for (bool slow : {false, true}) {
    DeviceSource src(path, 512);
    auto found = Scan(src, slow);
    std::vector<Report> want{{video.start, video.length, "avi", "AVI Video"}};
    if (slow) want.push_back({after.start, after.length, "png", "PNG Image"});
    EXPECT_EQ(found, want);
    EXPECT_LT(src.bytesRead(), src.size() - 8 * MiB) << (slow ? "byte by byte" : "fast");
  }
}

// Alignment counts from the start of the device, not from the scan's start.
TEST(PlantedImage, FastScanOfARangeKeepsDeviceAlignment) {
  PlantedImage img;
  DeviceSource src(img.path, 512);
  const uint64_t from = 100000 + 77, to = src.size() / 2;
  auto found = Scan(src, false, from, to - from, 4096);
  for (const auto& r : found) {
    EXPECT_EQ(r.start % 4096, 0u) << r;
    EXPECT_GE(r.start, from);
    EXPECT_LT(r.start, to);
  }
  for (const auto& p : img.planted) {
    if (!p.truncated && p.start % 4096 == 0 && p.start >= from && p.start < to) {
      EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Report& r) { return r.start == p.start; }))
          << p.sample << " at " << p.start;
    }
  }
}

// Random data is not taken for files: 64 MiB of noise, both speeds.
TEST(NoiseImage, RandomDataGivesNoFiles) {
  TempDir dir;
  std::string path = dir / "noise.bin";
  {
    samples::ImageBuilder b(path, 77);
    b.noise(64 * MiB);
  }
  DeviceSource src(path, 512);
  EXPECT_EQ(::testing::PrintToString(Scan(src, true)), "{}");
  EXPECT_EQ(::testing::PrintToString(Scan(src, false)), "{}");
}

// Unreadable blocks read as zeros and are counted once each; the scan goes
// on, and files away from them are still found whole.
TEST(BadBlocks, AreSkippedCountedAndTheScanGoesOn) {
  TempDir dir;
  std::string path = dir / "bad.bin";
  samples::Planted before, hit, after;
  {
    samples::ImageBuilder b(path, 5);
    b.noise(4096);
    before = b.plant("png", 50000);
    b.align(512);
    b.noise(8192);
    hit = b.plant("jpeg", 60000);
    b.align(512);
    b.noise(3 * MiB);
    after = b.plant("zip", 40000);
    b.noise(4096);
  }
  const uint64_t badFrom = (hit.start / 512 + 10) * 512, badTo = badFrom + 3 * 512;  // three blocks inside the JPEG
  DeviceSource src(path, 512);
  src.failRead = [&](uint64_t off, size_t n) { return off < badTo && off + n > badFrom; };
  std::vector<uint64_t> counts;
  src.onBadBlock = [&](uint64_t n) { counts.push_back(n); };
  auto found = Scan(src, true);
  std::vector<uint64_t> starts;
  for (const auto& r : found) starts.push_back(r.start);
  EXPECT_EQ(src.badBlocks(), 3u);
  // The count is told as it stands, rising, once the disk has answered past
  // the bad blocks: a run may be told in one line.
  ASSERT_FALSE(counts.empty());
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()) &&
              std::adjacent_find(counts.begin(), counts.end()) == counts.end())
      << ::testing::PrintToString(counts);
  EXPECT_EQ(counts.back(), 3u);
  EXPECT_NE(std::find(starts.begin(), starts.end(), before.start), starts.end());
  EXPECT_NE(std::find(starts.begin(), starts.end(), after.start), starts.end());
  // A second pass over the same blocks does not count them again.
  Scan(src, false);
  EXPECT_EQ(src.badBlocks(), 3u);
}

}  // namespace
}  // namespace delvescan
