// Blocks read from the device around the page cache, several in flight ahead
// of the scan: handed over without a copy, only when read whole, never under
// another block's index, and only where the caller allows.
#include "tools/delvescan/io/ReadsInFlight.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "tests/tools_delvescan/NumberedBlocks.h"
#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/common/PageCache.h"
#include "tools/delvescan/io/ReadRing.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::NumberedBlocks;
using testing::Scan;
using testing::TempDir;
using Buffers = testing::BlockBuffers;

constexpr size_t kBlock = 64 << 10;

// Reads in flight over the file, or null where the system cannot make them
// (the first block is read to tell).
std::unique_ptr<ReadsInFlight> Make(const NumberedBlocks& file, uint64_t size, Buffers& buffers) {
  auto reads = std::make_unique<ReadsInFlight>(file.fd, size, kBlock, buffers.spares);
  BlockBuffer probe = buffers.slots[0];
  reads->readFrom(0, [](uint64_t start, size_t) { return start == 0; });
  if (reads->take(0, probe).kind != ReadsInFlight::Taken::Kind::Read) return nullptr;
  auto fresh = std::make_unique<ReadsInFlight>(file.fd, size, kBlock, buffers.spares);
  reads.reset();
  return fresh;
}

const auto kAny = [](uint64_t, size_t) { return true; };

// The ring hands each answer back with the tag of its request, a failed read
// as minus its error, and takes no more requests than it has room for.
TEST(ReadRing, AnswersComeWithTheirTags) {
  NumberedBlocks file(kBlock, 4);
  ReadRing ring(2);
  if (!ring.usable()) GTEST_SKIP() << "no rings of reads here";
  Buffers buffers(kBlock, 2, 0);
  ASSERT_TRUE(ring.read(file.fd, buffers.slots[0].data, kBlock, 3 * kBlock, 30));
  ASSERT_TRUE(ring.read(-1, buffers.slots[1].data, kBlock, 0, 31));
  std::map<uint64_t, int64_t> answers;
  while (answers.size() < 2)
    ASSERT_TRUE(ring.collect(true, [&](const ReadRing::Answer& a) { answers[a.tag] = a.result; }));
  EXPECT_EQ(answers[30], static_cast<int64_t>(kBlock));
  EXPECT_EQ(file.held(buffers.slots[0]), 3u);
  EXPECT_EQ(answers[31], -EBADF);
  EXPECT_TRUE(ring.collect(false, [&](const ReadRing::Answer&) { ADD_FAILURE() << "no more answers"; }));
}

// The blocks from the one asked for on are read, as many as there are
// buffers, each handed over whole by trading buffers; a block the caller
// refuses is not read, nor is a last block that is not whole.
TEST(ReadsInFlight, ReadsWholeBlocksTheCallerAllowsAndHandsThemOverByTradingBuffers) {
  NumberedBlocks file(kBlock, 8, 100);
  Buffers buffers(kBlock, 1, 4);
  auto reads = Make(file, 8 * kBlock + 100, buffers);
  if (!reads) GTEST_SKIP() << "no reads around the page cache in flight here";
  BlockBuffer& slot = buffers.slots[0];
  reads->readFrom(0, [](uint64_t start, size_t) { return start != 2 * kBlock; });
  EXPECT_EQ(reads->reads(), 3u) << "blocks 0, 1 and 3: as far ahead as there are buffers";
  for (uint64_t index : {0, 1, 3}) {
    const uint8_t* own = slot.data;
    ASSERT_EQ(reads->take(index, slot).kind, ReadsInFlight::Taken::Kind::Read) << index;
    EXPECT_NE(slot.data, own) << "handed over by trading buffers, not copied";
    EXPECT_EQ(file.held(slot), index);
  }
  EXPECT_EQ(reads->take(2, slot).kind, ReadsInFlight::Taken::Kind::NotRead) << "refused";
  EXPECT_EQ(reads->take(3, slot).kind, ReadsInFlight::Taken::Kind::NotRead) << "taken already";
  EXPECT_EQ(reads->take(4, slot).kind, ReadsInFlight::Taken::Kind::NotRead) << "not asked for";
  reads->readFrom(6, kAny);
  EXPECT_EQ(reads->reads(), 5u) << "blocks 6 and 7; the last one is not whole";
  EXPECT_EQ(reads->take(8, slot).kind, ReadsInFlight::Taken::Kind::NotRead);
  ASSERT_EQ(reads->take(7, slot).kind, ReadsInFlight::Taken::Kind::Read);
  EXPECT_EQ(file.held(slot), 7u);
}

// A caller that jumps back and forth (a format check reads ahead, the scan
// comes back) is never handed a block under another block's index, and a
// buffer it holds is never read into again.
TEST(ReadsInFlight, JumpsBackAndForthNeverMixUpBlocks) {
  NumberedBlocks file(kBlock, 64);
  Buffers buffers(kBlock, 8, 6);
  auto reads = Make(file, file.count * kBlock, buffers);
  if (!reads) GTEST_SKIP() << "no reads around the page cache in flight here";
  std::vector<uint64_t> holds(buffers.slots.size(), UINT64_MAX);
  std::mt19937 rng(11);
  uint64_t handedOver = 0;
  for (uint64_t step = 0; step < 4000; ++step) {
    uint64_t index = step % file.count;
    if (rng() % 3 == 0) index = (index + file.count + rng() % 17 - 8) % file.count;
    const size_t s = rng() % buffers.slots.size();
    if (rng() % 4) reads->readFrom(index, [&](uint64_t, size_t) { return rng() % 5 != 0; });
    if (reads->take(index, buffers.slots[s]).kind == ReadsInFlight::Taken::Kind::Read) {
      ++handedOver;
    } else {
      ASSERT_EQ(::pread(file.fd, buffers.slots[s].data, kBlock, static_cast<off_t>(index * kBlock)),
                static_cast<ssize_t>(kBlock));
    }
    holds[s] = index;
    for (size_t k = 0; k < holds.size(); ++k) {
      if (holds[k] == UINT64_MAX) continue;
      ASSERT_EQ(file.held(buffers.slots[k]), holds[k]) << "slot " << k << " at step " << step;
    }
  }
  EXPECT_GT(handedOver, 1000u);
}

// Out of the page cache, where the system lets it go; false where it keeps it.
bool Dropped(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const bool dropped = fd >= 0 && ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
                       toolio::PageCacheShare(fd, 0, 1 << 20) == toolio::CacheShare::None;
  if (fd >= 0) ::close(fd);
  return dropped;
}

// A scan reads in flight only what the page cache does not hold, and finds
// and reads the same as without the reads in flight.
TEST(ReadsInFlight, AScanReadsInFlightOnlyWhatTheCacheLacksAndFindsTheSame) {
  TempDir dir;
  const std::string path = dir / "image.bin";
  {
    samples::ImageBuilder b(path, 37);
    for (const char* kind : {"jpeg", "png", "zip", "pdf", "gz", "bmp", "wav"}) {
      b.noise(200000 + b.rng()() % 300000);
      b.align(512);
      b.plant(kind, 200000 + b.rng()() % 400000);
    }
    b.noise(2 << 20);
    b.finish();
  }
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "byte by byte");
    std::vector<testing::Report> alone;
    uint64_t read = 0;
    for (bool inFlight : {false, true}) {
      if (!Dropped(path)) GTEST_SKIP() << "this file system keeps the image in the page cache";
      DeviceSource src(path, 512);
      src.readInFlight = inFlight;
      const auto found = Scan(src, !fast);
      if (!inFlight) {
        ASSERT_GE(found.size(), 7u);
        EXPECT_EQ(src.readsInFlight(), 0u);
        alone = found;
        read = src.bytesRead();
        continue;
      }
      if (src.readsInFlight() == 0) GTEST_SKIP() << "no reads around the page cache in flight here";
      EXPECT_EQ(found, alone);
      EXPECT_EQ(src.bytesRead(), read);
    }
  }
  // What the cache holds is read from there.
  const int fd = ::open(path.c_str(), O_RDONLY);
  const uint64_t size = static_cast<uint64_t>(::lseek(fd, 0, SEEK_END));
  std::vector<char> bytes(1 << 20);
  for (off_t at = 0; ::pread(fd, bytes.data(), bytes.size(), at) > 0; at += static_cast<off_t>(bytes.size())) {
  }
  if (!toolio::InPageCache(fd, 0, size)) GTEST_SKIP() << "the system does not keep the image in the page cache";
  DeviceSource src(path, 512);
  Scan(src, false);
  const bool stillCached = toolio::InPageCache(fd, 0, size);
  ::close(fd);
  if (!stillCached) GTEST_SKIP() << "the system let go of part of the image during the scan";
  EXPECT_EQ(src.readsInFlight(), 0u);
}

}  // namespace
}  // namespace delvescan
