#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::AllFormats;
using testing::Collector;
using testing::Report;
using testing::TempDir;

// Files of every kind on block boundaries, packed close together, a JPEG with
// a thumbnail inside among them, so a second half can begin inside a file, at its start, at its
// end, or inside a file that holds another file's start.
struct PackedImage {
  TempDir dir;
  std::string path = dir / "packed.bin";
  std::vector<samples::Planted> planted;
  std::string bytes;

  PackedImage() {
    samples::ImageBuilder b(path, 77);
    for (const auto& kind : samples::Kinds()) {
      b.align(512);
      planted.push_back(b.plant(kind, 3000 + b.rng()() % 90000));
      if (b.rng()() % 3 == 0) b.noise(b.rng()() % 3000);
    }
    b.noise(70000);
    b.finish();
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
};

// An image file whose cached copies are counted, read another file where a
// test asks, and fail after a number of blocks where asked, as a copy does
// when the cache lets a block go.
class CopyingSource : public DeviceSource {
 public:
  explicit CopyingSource(const std::string& path, size_t copyFailsAfter = 0)
      : DeviceSource(path, 512), copyPath(path), copyFailsAfter_(copyFailsAfter) {}
  std::unique_ptr<ByteSource> cachedCopy(uint64_t, uint64_t) override {
    ++copies;
    auto copy = std::make_unique<CopyingSource>(copyPath);
    copy->failsAfter_ = copyFailsAfter_;
    copy->beforeFirstBlock_ = beforeCopysFirstBlock;
    return copy;
  }
  Block block(uint64_t off) override {
    if (beforeFirstBlock_) std::exchange(beforeFirstBlock_, nullptr)();
    if (failsAfter_ && ++blocks_ > failsAfter_) throw NotCached("dropped from the cache");
    return DeviceSource::block(off);
  }
  int copies = 0;
  std::string copyPath;  // what a copy reads
  std::function<void()> beforeCopysFirstBlock;

 private:
  size_t copyFailsAfter_ = 0;
  size_t failsAfter_ = 0;
  size_t blocks_ = 0;
  std::function<void()> beforeFirstBlock_;
};

std::vector<Report> ScanSplit(ByteSource& src, uint64_t splitAt, uint64_t blockSize = 512) {
  static AllFormats all;
  Collector c;
  ScanRequest rq;
  rq.length = src.size();
  rq.blockSize = blockSize;
  rq.splitFrom = splitAt ? 0 : UINT64_MAX;
  rq.splitAt = splitAt;
  all.scanner.scan(src, rq, c);
  return c.found_;
}

// Wherever the second half begins, the scan reports what one core reports:
// the same files in the same order, none the first half steps over.
TEST(SecondHalf, FindsWhatOneCoreFindsWhereverTheHalfBegins) {
  PackedImage img;
  CopyingSource whole(img.path);
  for (uint64_t blockSize : {512u, 2048u}) {
    const auto alone = ScanSplit(whole, 0, blockSize);
    ASSERT_GE(alone.size(), blockSize == 512 ? img.planted.size() * 3 / 4 : 10);
    // Inside every file; at the start, just past it and at the end of some.
    std::vector<uint64_t> splits;
    for (size_t i = 0; i < img.planted.size(); ++i) {
      const auto& p = img.planted[i];
      splits.push_back(p.start + p.length / 2);
      if (blockSize == 512 && i % 3 == 0) splits.insert(splits.end(), {p.start, p.start + 1, p.start + p.length});
    }
    for (uint64_t at : splits) {
      if (at == 0 || at >= img.bytes.size()) continue;
      CopyingSource src(img.path);
      EXPECT_EQ(ScanSplit(src, at, blockSize), alone) << "second half from " << at << ", blocks of " << blockSize;
      EXPECT_EQ(src.copies, 1) << at;
    }
  }
}

// The other core can stand inside a file this one never sees: a picture
// whose header lies inside another picture's pixels and whose length runs
// past that picture's end, over the next file. This core steps over the
// outer picture, finds the next file, and takes nothing over until the other
// scan stands outside the inner one too.
TEST(SecondHalf, WaitsForTheOtherScanToLeaveAFileThisOneNeverSaw) {
  TempDir dir;
  samples::Rng rng(5);
  auto pad = [&](std::string& s) { s += samples::Noise((512 - s.size() % 512) % 512, rng); };
  std::string bytes = samples::Noise(4096, rng);
  const uint64_t outer = bytes.size();
  std::string picture = samples::Make("wav", 40000, rng);
  const std::string inner = samples::Make("wav", 60000, rng);
  picture.replace(20480, 64, inner.substr(0, 64));
  bytes += picture;
  for (const char* kind : {"png", "gif", "pdf", "jpeg", "zip", "bmp"}) {
    pad(bytes);
    bytes += samples::Make(kind, 9000, rng);
  }
  pad(bytes);
  bytes += samples::Noise(8192, rng);
  const std::string path = dir / "straddling.bin";
  std::ofstream(path, std::ios::binary) << bytes;

  CopyingSource whole(path);
  const auto alone = ScanSplit(whole, 0);
  ASSERT_GE(alone.size(), 5u);
  EXPECT_EQ(alone[0].start, outer);
  EXPECT_EQ(alone[1].start, outer + picture.size() + (512 - picture.size() % 512) % 512);
  for (uint64_t at : {outer + 1000, outer + 20480, outer + 20481}) {
    CopyingSource src(path);
    EXPECT_EQ(ScanSplit(src, at), alone) << "second half from " << at;
  }
}

// The same for the part of a page that is surely its own (its prolog, up to
// the html tag) where the page's end is not known: a cut-short page whose
// comment begins inside another file's bytes and runs on past that file's
// end, over a document this core finds. The other core, which never saw the
// outer file, steps over the prolog; nothing is taken over from it until it
// stands past that too.
TEST(SecondHalf, WaitsForTheOtherScanToLeaveAPagesOwnPartThisOneNeverSaw) {
  TempDir dir;
  samples::Rng rng(9);
  std::string bytes = samples::Noise(4096, rng);
  const uint64_t outer = bytes.size();
  std::string picture = samples::Make("wav", 40000, rng);
  const size_t pageAt = (picture.size() - 1000) / 512 * 512;  // a block start inside the picture
  const std::string comment = "<!-- a licence note\n" + std::string(picture.size() - pageAt - 21, 'x');
  picture.replace(pageAt, comment.size(), comment);
  bytes += picture;
  bytes += std::string((512 - bytes.size() % 512) % 512, ' ');
  const uint64_t document = bytes.size();
  bytes += samples::Make("rtf", 1500, rng);
  bytes += "\n-->\n<!DOCTYPE html>\n<html>\n<body>\n<p>the page is cut short here\n";
  bytes += samples::Noise(8192 - bytes.size() % 512, rng);
  const std::string path = dir / "page-over-two-files.bin";
  std::ofstream(path, std::ios::binary) << bytes;

  CopyingSource whole(path);
  const auto alone = ScanSplit(whole, 0);
  ASSERT_EQ(alone.size(), 2u);
  EXPECT_EQ(alone[0].start, outer);
  EXPECT_EQ(alone[1].start, document);
  for (uint64_t at : {outer + 1024, outer + pageAt}) {
    CopyingSource src(path);
    EXPECT_EQ(ScanSplit(src, at), alone) << "second half from " << at;
  }
}

// The finds past the hand-over are the other core's: a file its copy lacks
// is not reported, and all before it are.
TEST(SecondHalf, TakesTheSecondHalfsFindsFromTheOtherCore) {
  PackedImage img;
  CopyingSource whole(img.path);
  const auto alone = ScanSplit(whole, 0);
  ASSERT_GE(alone.size(), 3u);
  const Report last = alone.back();
  std::string lacking = img.bytes;
  std::fill(lacking.begin() + static_cast<ptrdiff_t>(last.start),
            lacking.begin() + static_cast<ptrdiff_t>(last.start + last.length), '\0');
  CopyingSource src(img.path);
  src.copyPath = img.dir / "lacking.bin";
  std::ofstream(src.copyPath, std::ios::binary) << lacking;
  auto split = ScanSplit(src, img.bytes.size() / 3);
  EXPECT_EQ(split, std::vector<Report>(alone.begin(), alone.end() - 1));
}

// A copy that loses the cache part way leaves its half to this core.
TEST(SecondHalf, ACopyThatFailsLeavesItsHalfToThisCore) {
  PackedImage img;
  CopyingSource whole(img.path);
  const auto alone = ScanSplit(whole, 0);
  for (size_t failsAfter : {1u, 3u, 9u}) {
    CopyingSource src(img.path, failsAfter);
    EXPECT_EQ(ScanSplit(src, img.bytes.size() / 3), alone) << failsAfter;
  }
}

// A scan that ends early (its listener throws: the output is gone) stops the
// second core and waits for it.
TEST(SecondHalf, EndsWithTheScanThatStartedIt) {
  PackedImage img;
  struct Refusing : ScanListener {
    void found(const Found&) override { throw std::runtime_error("output closed"); }
    void progress(uint64_t) override {}
  } refusing;
  AllFormats all;
  CopyingSource src(img.path);
  ScanRequest rq;
  rq.length = src.size();
  rq.splitFrom = 0;
  EXPECT_THROW(all.scanner.scan(src, rq, refusing), std::runtime_error);
  EXPECT_EQ(src.copies, 1);
}

// While this core waits for the other, it still reports progress: here the
// other core starts only once a progress report has come.
TEST(SecondHalf, ReportsProgressWhileItWaitsForTheOtherCore) {
  PackedImage img;
  std::mutex mutex;
  std::condition_variable changed;
  bool reported = false;
  struct Reporting : Collector {
    std::function<void()> onProgress;
    void progress(uint64_t done) override {
      Collector::progress(done);
      onProgress();
    }
  } listener;
  listener.onProgress = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    reported = true;
    changed.notify_all();
  };
  CopyingSource src(img.path);
  bool started = false;
  src.beforeCopysFirstBlock = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    started = changed.wait_for(lock, std::chrono::seconds(60), [&] { return reported; });
  };
  AllFormats all;
  ScanRequest rq;
  rq.length = src.size();
  rq.splitFrom = 0;
  all.scanner.scan(src, rq, listener);
  EXPECT_TRUE(started) << "no progress came while the scan waited";
  CopyingSource whole(img.path);
  EXPECT_EQ(listener.found_, ScanSplit(whole, 0));
}

// A real image file the page cache holds (it was just written) is split, and
// its copy reads the cache only; a source standing in for a failing disk,
// or a range past the end, is not.
TEST(SecondHalf, ADeviceSourceSplitsOnlyCachedBytes) {
  PackedImage img;
  DeviceSource alone(img.path, 512);
  const auto one = ScanSplit(alone, 0);
  DeviceSource src(img.path, 512);
  ASSERT_NE(src.cachedCopy(0, src.size()), nullptr);
  EXPECT_EQ(src.cachedCopy(0, src.size() + 1), nullptr);
  EXPECT_EQ(ScanSplit(src, src.size() / 2), one);
  EXPECT_GE(src.bytesRead(), src.size() * 9 / 10);

  DeviceSource failing(img.path, 512);
  failing.failRead = [](uint64_t, size_t) { return false; };
  EXPECT_EQ(failing.cachedCopy(0, failing.size()), nullptr);
}

size_t Threads() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

// A second processor counts only where the scan may run on one: with the
// affinity narrowed to one processor, a fast scan is not split and a
// byte-by-byte scan reads nothing ahead, both without a second thread.
TEST(SecondHalf, NoSecondThreadWhereTheScanMayUseOneProcessor) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one processor here";
  // A runtime that starts a thread of its own with the program's first one
  // (ThreadSanitizer's) has done so once a thread came and went: the counts
  // below are then the program's own.
  std::thread([] {}).join();
  PackedImage img;
  for (bool one : {true, false}) {
    SCOPED_TRACE(one ? "on one processor" : "on all of them");
    cpu_set_t set = before;
    if (one) {
      CPU_ZERO(&set);
      int first = 0;
      while (!CPU_ISSET(first, &before)) ++first;
      CPU_SET(first, &set);
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
    const size_t threads = Threads();
    DeviceSource src(img.path, 512);
    EXPECT_EQ(src.cachedCopy(0, src.size()) == nullptr, one);
    src.readAhead = true;
    src.block(0);
    EXPECT_EQ(Threads(), one ? threads : threads + 1) << "threads while reading ahead";
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
}

}  // namespace
}  // namespace delvescan
