#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace delvescan {

// One block's bytes. `mapped`: its pages are set up (see map()).
struct BlockBuffer {
  uint8_t* data = nullptr;
  bool mapped = false;
  // Sets the pages up in one call before the first read into them, not one
  // fault at a time while the kernel copies in. Where the system cannot, the
  // faults do the same work.
  void map(size_t bytes);
};

// Reads the blocks just ahead of the scan on a second core while the scan
// looks at the ones it has, so the kernel's copy out of the page cache and
// the scan run side by side. Only blocks the page cache holds whole are read
// here, and the read itself never waits for the device: anything else (not
// cached, a short read, an error) is left to the caller's own careful read,
// so a failing disk sees the same reads it would without this.
class ReadAhead {
 public:
  using ReadCall = std::function<ssize_t(int fd, void* buf, size_t count, off_t offset)>;

  // fd: the open source (not owned) of `size` bytes, read in blocks of
  // blockBytes into `spares` (owned by the caller; they trade places with the
  // caller's buffers in next()). `call` stands in for the reads (tests).
  // Throws std::system_error where no thread can be started.
  ReadAhead(int fd, uint64_t size, size_t blockBytes, std::vector<BlockBuffer> spares, ReadCall call = {});
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The scan needs block `index` now, and the ones after it next. True when
  // it was read ahead whole: its buffer and `into` trade places (no copy),
  // and `into` holds its bytes; a block still being read is waited for (a
  // copy out of the page cache, never a wait for the device), not read
  // twice. False when it was not read ahead whole: the caller reads it.
  bool next(uint64_t index, BlockBuffer& into);

  // Whether block `index` was read ahead whole and waits to be taken (tests).
  bool ready(uint64_t index);

 private:
  enum class State { Empty, Reading, Ready, Refused };
  struct Entry {
    BlockBuffer buffer;
    uint64_t index = UINT64_MAX;
    State state = State::Empty;
  };

  void work();
  // Whether the block was read whole, from the page cache only.
  bool readWhole(BlockBuffer& buffer, uint64_t index);
  // The first block in the window ahead that nobody holds, and an entry to
  // read it into (an empty one, else one the scan went past); false when
  // there is none.
  bool pick(Entry** entry, uint64_t* index);
  bool stale(const Entry& e) const;
  // Entries the worker may read into now.
  size_t free() const;

  const int fd_;
  const uint64_t size_;
  const size_t blockBytes_;
  ReadCall call_;

  // Shared by the caller and the worker, under mutex_.
  std::mutex mutex_;
  std::condition_variable wanted_;  // the worker waits here for entries to empty
  std::condition_variable read_;    // the caller waits here for a block being read
  std::vector<Entry> entries_;      // an entry's buffer is the worker's alone while Reading
  uint64_t from_ = UINT64_MAX;      // the window ahead starts here (none yet)
  bool stop_ = false;
  bool waiting_ = false;  // the worker sleeps on wanted_
  // The worker's alone: the system cannot read from the cache alone, so
  // nothing more is read.
  bool declines_ = false;
  std::thread worker_;
};

}  // namespace delvescan
