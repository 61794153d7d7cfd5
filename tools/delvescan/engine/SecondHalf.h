#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/delvescan/engine/Scanner.h"

namespace delvescan {

// The second half of a fast scan whose bytes the page cache holds, scanned
// on another core from a cached copy of the device while this core scans the
// first half. A scan's next step depends only on where it stands and on how
// far the files it found claim the bytes after them, so the two scans agree
// from the first place past the half where neither stands inside what a file
// it found claims: this core scans on to that place and takes the other's
// finds from there.
class SecondHalf {
 public:
  using Scan = std::function<void(ByteSource&, const ScanRequest&, ScanListener&)>;

  // Starts scanning [from, to) of `copy` with `scan`, as `whole` asks.
  SecondHalf(std::unique_ptr<ByteSource> copy, const ScanRequest& whole, uint64_t from, uint64_t to, const Scan& scan);
  // Stops the other core's scan if it still runs, and waits for it.
  ~SecondHalf();
  SecondHalf(const SecondHalf&) = delete;
  SecondHalf& operator=(const SecondHalf&) = delete;

  uint64_t from() const { return from_; }
  // Bytes of the second half scanned so far.
  uint64_t done() const { return done_.load(std::memory_order_relaxed); }

  // Whether the second half's scan stood at p (at or past from(), asked in
  // rising order) outside any file it found, as this core does: its finds
  // from p on are then this scan's. Waits for that scan to end first. False
  // for good when it failed (the cache let go of a block, or anything else).
  // `meanwhile` is called every tenth of a second while it waits.
  bool agreesAt(uint64_t p, const std::function<void()>& meanwhile);
  bool failed() const { return joined_ && !whole_; }
  // Its finds that start at p or later.
  std::vector<Found> findsFrom(uint64_t p) const;

 private:
  class Finds;
  void await(const std::function<void()>& meanwhile);

  const uint64_t from_;
  // Shared by both threads, atomic.
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> done_{0};
  // The other thread's until it has finished, then this one's (read only
  // after the join in await()).
  std::vector<Found> found_;
  bool whole_ = false;  // its scan reached the end
  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable ended_;
  bool finished_ = false;  // the other thread is done with everything above
  // This thread's alone.
  bool joined_ = false;     // the thread was waited for
  size_t passed_ = 0;       // finds before the last place asked about
  uint64_t steppedTo_ = 0;  // the furthest those claim (Found::claimed)
  std::thread thread_;
};

}  // namespace delvescan
