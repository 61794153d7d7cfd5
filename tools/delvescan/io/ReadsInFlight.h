#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tools/delvescan/io/ReadAhead.h"
#include "tools/delvescan/io/ReadRing.h"

namespace delvescan {

// Reads of the blocks just ahead of the scan straight from the device,
// around the page cache, several in flight at once: the device works on them
// while the scan works on the block in hand, and a device that is fastest
// with several requests queued (flash, a virtual disk) has them. The reads
// are requests the scan's own thread makes without waiting for them
// (ReadRing), so the device is read from one thread only and no processor is
// taken from the scan. Which blocks may be read so is the caller's to say
// (the rescue reader's: a careful stretch after an error is read as
// carefully as ever), and what came of each read is handed over when the
// caller takes the block.
class ReadsInFlight {
 public:
  // fd: the open source (not owned; opened again around the page cache at
  // the first read) of `size` bytes, read in whole blocks of blockBytes into
  // `spares` (owned by the caller, aligned for reads around the page cache;
  // they trade places with the caller's buffers in take()). As many reads
  // are in flight at most as there are spares. Where the system cannot read
  // so, none is made and every block is the caller's.
  ReadsInFlight(int fd, uint64_t size, size_t blockBytes, std::vector<BlockBuffer> spares);
  // Waits for the reads still in flight: they write into the caller's memory.
  ~ReadsInFlight();
  ReadsInFlight(const ReadsInFlight&) = delete;
  ReadsInFlight& operator=(const ReadsInFlight&) = delete;

  // Starts reads of block `index` and the ones after it, in order, as many
  // as may be in flight: each block that `may(start, bytes)` allows and that
  // is not read or being read already.
  void readFrom(uint64_t index, const std::function<bool(uint64_t start, size_t bytes)>& may);

  struct Taken {
    enum class Kind { NotRead, Read, Failed };
    Kind kind = Kind::NotRead;
    int error = 0;  // Failed: the read's error
  };
  // The scan needs block `index` now; a read of it still in flight is waited
  // for. Read: it was read whole, and its buffer and `into` traded places.
  // Failed: the medium could not deliver it (a media error), `into` is as it
  // was. NotRead: no read of it was made, or one came short or failed
  // otherwise (then no more reads are made): the caller reads it.
  Taken take(uint64_t index, BlockBuffer& into);

  // Reads made so far (tests).
  uint64_t reads() const { return reads_; }

 private:
  enum class State { Empty, InFlight, Done };
  struct Entry {
    BlockBuffer buffer;
    uint64_t index = UINT64_MAX;
    State state = State::Empty;
    int64_t result = 0;  // bytes read, or minus the error
  };

  // Opens the source around the page cache and a ring for the reads, once,
  // at the first read: a scan of what the cache holds needs neither. False
  // where the system cannot read so.
  bool setUp();
  // Collects answers that have come, or waits for at least one; false
  // where the system gives none.
  bool collect(bool wait);
  // An entry to read into: an empty one, or one whose block lies outside
  // the window [from, from + entries) (passed, or left behind by a jump).
  Entry* freeEntry(uint64_t from);
  void release(Entry& e);

  const int source_;
  int fd_ = -1;  // the source opened again around the page cache (owned)
  const uint64_t size_;
  const size_t blockBytes_;
  std::unique_ptr<ReadRing> ring_;
  std::vector<Entry> entries_;
  size_t inFlight_ = 0;
  bool refused_ = false;  // the system refused such a read: no more are made
  uint64_t reads_ = 0;
};

}  // namespace delvescan
