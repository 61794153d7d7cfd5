// Blocks read ahead of the scan on a second core: handed over without a
// copy, only when read whole, and never a block's bytes under another's name.
#include "tools/delvescan/io/ReadAhead.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/SmallTmpfs.h"
#include "tests/tools_delvescan/NumberedBlocks.h"
#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/common/PageCache.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::NumberedBlocks;
using testing::Scan;
using testing::TempDir;
using Buffers = testing::BlockBuffers;

constexpr size_t kBlock = 4096;

// Stands in for the worker's reads: passes them on, or fails or cuts short
// the blocks a test names, and lets the test wait until blocks were read.
struct Reads {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<uint64_t> done, failing, short_;
  uint64_t heldBack = UINT64_MAX;  // this block's read waits for release()
  bool entered = false, released = false;

  ReadAhead::ReadCall call() {
    return [this](int fd, void* buf, size_t n, off_t off) -> ssize_t {
      const uint64_t index = static_cast<uint64_t>(off) / kBlock;
      std::unique_lock<std::mutex> lock(mutex);
      if (index == heldBack) {
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
      }
      ssize_t r;
      if (failing.count(index)) {
        errno = EIO;
        r = -1;
      } else if (short_.count(index)) {
        std::memset(buf, 0xa5, n);
        r = static_cast<ssize_t>(n) - 1;
      } else {
        r = ::pread(fd, buf, n, off);
      }
      done.insert(index);
      changed.notify_all();
      return r;
    };
  }
  bool waitFor(std::set<uint64_t> blocks) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] {
      for (uint64_t b : blocks)
        if (!done.count(b)) return false;
      return true;
    });
  }
  bool waitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return entered; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// Waits until the worker has published block `index` as read whole.
bool WaitReady(ReadAhead& ahead, uint64_t index) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ahead.ready(index)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// The blocks after the one the scan wants are read ahead and handed over by
// trading buffers; one that failed or came short is left to the caller, its
// buffer untouched.
TEST(ReadAhead, HandsOverOnlyBlocksReadWholeByTradingBuffers) {
  NumberedBlocks file(kBlock, 16);
  if (!file.cached()) GTEST_SKIP() << "the file just written is not in the page cache here";
  Buffers buffers(kBlock, 1, 3);
  Reads reads;
  reads.failing = {2};
  reads.short_ = {3};
  ReadAhead ahead(file.fd, file.size(), kBlock, buffers.spares, reads.call());
  BlockBuffer& slot = buffers.slots[0];
  EXPECT_FALSE(ahead.next(0, slot));  // nothing read yet
  ASSERT_TRUE(reads.waitFor({1, 2, 3}));
  ASSERT_TRUE(WaitReady(ahead, 1));

  const uint8_t* own = slot.data;
  ASSERT_TRUE(ahead.next(1, slot));
  EXPECT_NE(slot.data, own) << "handed over by trading buffers, not copied";
  EXPECT_EQ(file.held(slot), 1u);
  for (uint64_t refused : {2, 3}) {
    const uint8_t* before = slot.data;
    EXPECT_FALSE(ahead.next(refused, slot)) << "block " << refused;
    EXPECT_EQ(slot.data, before) << "block " << refused;
  }
  // The window moved on past the refused blocks: the next ones are read.
  ASSERT_TRUE(WaitReady(ahead, 4));
  ASSERT_TRUE(ahead.next(4, slot));
  EXPECT_EQ(file.held(slot), 4u);
}

// A block still being read is waited for and handed over: read by the
// caller as well, it would be copied out of the page cache twice.
TEST(ReadAhead, ABlockStillBeingReadIsWaitedForNotReadTwice) {
  NumberedBlocks file(kBlock, 8);
  if (!file.cached()) GTEST_SKIP() << "the file just written is not in the page cache here";
  Buffers buffers(kBlock, 1, 2);
  Reads reads;
  reads.heldBack = 1;
  ReadAhead ahead(file.fd, file.size(), kBlock, buffers.spares, reads.call());
  EXPECT_FALSE(ahead.next(0, buffers.slots[0]));
  ASSERT_TRUE(reads.waitEntered());
  // The read goes on once the caller has asked for the block.
  std::atomic<bool> asking{false};
  std::thread releaser([&] {
    while (!asking.load()) std::this_thread::yield();
    reads.release();
  });
  asking.store(true);
  const bool handedOver = ahead.next(1, buffers.slots[0]);
  releaser.join();
  EXPECT_TRUE(handedOver);
  EXPECT_EQ(file.held(buffers.slots[0]), 1u);
}

// The window of blocks read ahead follows the scan forward; a check that
// looks a block back does not move it back, so blocks the scan has already
// taken are not read again.
TEST(ReadAhead, AStepBackDoesNotReadTakenBlocksAgain) {
  NumberedBlocks file(kBlock, 32);
  if (!file.cached()) GTEST_SKIP() << "the file just written is not in the page cache here";
  Buffers buffers(kBlock, 4, 4);
  std::mutex mutex;
  std::multiset<uint64_t> read;
  ReadAhead ahead(file.fd, file.size(), kBlock, buffers.spares, [&](int fd, void* buf, size_t n, off_t off) {
    std::lock_guard<std::mutex> lock(mutex);
    read.insert(static_cast<uint64_t>(off) / kBlock);
    return ::pread(fd, buf, n, off);
  });
  auto take = [&](uint64_t index, size_t slot) {
    if (ahead.next(index, buffers.slots[slot])) return;
    ASSERT_EQ(::pread(file.fd, buffers.slots[slot].data, kBlock, static_cast<off_t>(index * kBlock)),
              static_cast<ssize_t>(kBlock));
  };
  take(0, 0);
  ASSERT_TRUE(WaitReady(ahead, 1) && WaitReady(ahead, 2) && WaitReady(ahead, 3));
  take(1, 1);
  take(3, 2);  // a check looks ahead...
  take(2, 3);  // ...and the scan comes back
  for (uint64_t b = 4; b < 8; ++b) take(b, b % 4);
  ASSERT_TRUE(WaitReady(ahead, 8));  // read once the window has moved past everything before
  std::lock_guard<std::mutex> lock(mutex);
  for (uint64_t b = 1; b < 8; ++b) EXPECT_LE(read.count(b), 1u) << "block " << b;
}

// A scan that jumps back and forth (a format check reads ahead, the scan
// comes back) is never handed a block under another block's index, and a
// buffer it holds is never written again by the worker.
TEST(ReadAhead, JumpsBackAndForthNeverMixUpBlocks) {
  NumberedBlocks file(kBlock, 64);
  if (!file.cached()) GTEST_SKIP() << "the file just written is not in the page cache here";
  Buffers buffers(kBlock, 8, 4);
  std::vector<uint64_t> holds(buffers.slots.size(), UINT64_MAX);
  ReadAhead ahead(file.fd, file.size(), kBlock, buffers.spares);
  std::mt19937 rng(3);
  uint64_t handedOver = 0;
  for (uint64_t step = 0; step < 20000; ++step) {
    uint64_t index = step % file.count;
    if (rng() % 3 == 0) index = (index + file.count + rng() % 9 - 4) % file.count;
    const size_t s = rng() % buffers.slots.size();
    if (ahead.next(index, buffers.slots[s])) {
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
  RecordProperty("handedOver", static_cast<int>(handedOver));
}

// On a file the system cannot read from the page cache alone (tmpfs), the
// first refusal ends the reading ahead: nothing is handed over, and no plain
// read stands in for the refused one.
TEST(ReadAhead, NothingIsReadAheadWhereTheCacheAloneCannotBeRead) {
  TempDir dir;
  testsupport::SmallTmpfs tmpfs(dir.folder(), "1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs of our own here: " << tmpfs.error();
  const std::string path = dir / "blocks.bin";
  std::vector<uint32_t> words(kBlock / 4);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  for (uint32_t i = 0; i < 16; ++i) {
    std::fill(words.begin(), words.end(), i);
    ASSERT_EQ(::write(fd, words.data(), kBlock), static_cast<ssize_t>(kBlock));
  }
  char probe;
  if (toolio::ReadCachedOnly(fd, &probe, 1, 0) >= 0) {
    ::close(fd);
    GTEST_SKIP() << "this system reads tmpfs from the page cache alone";
  }
  Buffers buffers(kBlock, 1, 4);
  std::mutex mutex;
  std::vector<ssize_t> results;
  {
    ReadAhead ahead(fd, 16 * kBlock, kBlock, buffers.spares, [&](int f, void* buf, size_t n, off_t off) {
      const ssize_t got = toolio::ReadCachedOnly(f, buf, n, static_cast<uint64_t>(off));
      const int error = errno;
      std::lock_guard<std::mutex> lock(mutex);
      results.push_back(got);
      errno = error;
      return got;
    });
    EXPECT_FALSE(ahead.next(0, buffers.slots[0]));
    for (uint64_t i = 1; i < 16; ++i) EXPECT_FALSE(ahead.next(i, buffers.slots[0])) << "block " << i;
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_LE(results.size(), 1u) << "read on after the first refusal";
  for (ssize_t got : results) EXPECT_EQ(got, -1);
  ::close(fd);
}

// A byte-by-byte scan of a cached image finds the same files and reads the
// same bytes with and without read-ahead, also where reads ahead fail or
// come short (those blocks are read by the scan itself).
TEST(ReadAhead, AScanFindsAndReadsTheSameWithAndWithoutIt) {
  TempDir dir;
  const std::string path = dir / "image.bin";
  {
    samples::ImageBuilder b(path, 31);
    for (const char* kind : {"jpeg", "png", "zip", "pdf", "gz", "bmp"}) {
      b.noise(100000 + b.rng()() % 300000);
      b.plant(kind, 200000 + b.rng()() % 200000);
    }
    b.noise(300000);
    b.finish();
  }
  struct Setup {
    const char* name;
    bool readAhead;
    bool faulty;
  };
  std::vector<testing::Report> first;
  uint64_t firstRead = 0;
  for (const Setup& s : {Setup{"without", false, false}, Setup{"with", true, false},
                         Setup{"with failing and short reads ahead", true, true}}) {
    DeviceSource src(path, 512);
    src.readAhead = s.readAhead;
    if (s.faulty)
      src.readAheadCall = [](int fd, void* buf, size_t n, off_t off) -> ssize_t {
        const uint64_t index = static_cast<uint64_t>(off) / ByteSource::kBlockBytes;
        std::memset(buf, 0xa5, n);
        if (index % 3 == 1) {
          errno = EIO;
          return -1;
        }
        if (index % 3 == 2) return static_cast<ssize_t>(n) / 2;
        return ::pread(fd, buf, n, off);
      };
    auto found = Scan(src, true);
    if (!s.readAhead) {
      ASSERT_GE(found.size(), 6u);
      first = found;
      firstRead = src.bytesRead();
      continue;
    }
    EXPECT_EQ(found, first) << s.name;
    EXPECT_EQ(src.bytesRead(), firstRead) << s.name;
  }
}

}  // namespace
}  // namespace delvescan
