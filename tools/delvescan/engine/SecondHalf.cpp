/*
 * Runs a scan of [from, to) on a worker thread and lets the owning thread take over its finds. The
 * constructor starts the worker, which fills the finds and reports progress through an atomic. The
 * first agreesAt() waits for the worker and joins it; from then on the owner reads the finds and
 * the success flag without a lock.
 */
#include "tools/delvescan/engine/SecondHalf.h"

#include <algorithm>
#include <chrono>

namespace delvescan {

// What the other core's scan finds, kept for this core.
class SecondHalf::Finds : public ScanListener {
 public:
  Finds(std::vector<Found>& found, std::atomic<uint64_t>& done) : found_(found), done_(done) {}
  void found(const Found& file) override { found_.push_back(file); }
  void progress(uint64_t done) override { done_.store(done, std::memory_order_relaxed); }

 private:
  std::vector<Found>& found_;
  std::atomic<uint64_t>& done_;
};

SecondHalf::SecondHalf(std::unique_ptr<ByteSource> copy, const ScanRequest& whole, uint64_t from, uint64_t to,
                       const Scan& scan)
    : from_(from), steppedTo_(from) {
  ScanRequest half = whole;
  half.start = from;
  half.length = to - from;
  half.splitFrom = UINT64_MAX;  // a half is not split again
  half.stop = &stop_;
  // The request and scan function are copied and the source is moved in, because the thread
  // outlives the constructor's arguments.
  thread_ = std::thread([this, half, scan, copy = std::move(copy)] {
    Finds finds(found_, done_);
    try {
      scan(*copy, half, finds);
      // A stopped scan also returns normally, so the flag tells a cut-off result from a full one.
      whole_ = !stop_.load();
      done_.store(half.length, std::memory_order_relaxed);
    } catch (...) {
      // Not cached any more, or anything else: this core scans the half itself.
    }
    // Reached after an exception too; otherwise await() would loop forever.
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    ended_.notify_all();
  });
}

SecondHalf::~SecondHalf() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void SecondHalf::await(const std::function<void()>& meanwhile) {
  if (joined_) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_.wait_for(lock, std::chrono::milliseconds(100), [this] { return finished_; })) {
      // Unlocked during the callback, so the worker can set finished_ meanwhile.
      lock.unlock();
      meanwhile();
      lock.lock();
    }
  }
  thread_.join();
  joined_ = true;
}

bool SecondHalf::agreesAt(uint64_t p, const std::function<void()>& meanwhile) {
  await(meanwhile);
  if (!whole_ || p < from_) return false;
  // With one find at 100 claiming 50 bytes, p = 120 is refused and p = 150 agrees. passed_ never
  // moves back, hence the rising order.
  for (; passed_ < found_.size() && found_[passed_].start < p; ++passed_)
    steppedTo_ = std::max(steppedTo_, found_[passed_].start + found_[passed_].claimed);
  return steppedTo_ <= p;
}

std::vector<Found> SecondHalf::findsFrom(uint64_t p) const {
  auto first = std::find_if(found_.begin(), found_.end(), [p](const Found& f) { return f.start >= p; });
  return std::vector<Found>(first, found_.end());
}

}  // namespace delvescan
