#include "tools/delvescan/io/ReadAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "tools/common/PageCache.h"

namespace delvescan {

void BlockBuffer::map(size_t bytes) {
  if (mapped) return;
#ifdef MADV_POPULATE_WRITE
  ::madvise(data, bytes, MADV_POPULATE_WRITE);
#else
  (void)bytes;
#endif
  mapped = true;
}

ReadAhead::ReadAhead(int fd, uint64_t size, size_t blockBytes, std::vector<BlockBuffer> spares, ReadCall call)
    : fd_(fd), size_(size), blockBytes_(blockBytes), call_(std::move(call)) {
  for (const BlockBuffer& b : spares) entries_.push_back(Entry{b});
  worker_ = std::thread([this] { work(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wanted_.notify_one();
  worker_.join();
}

bool ReadAhead::next(uint64_t index, BlockBuffer& into) {
  bool whole = false;
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A block still being read is waited for: read here as well, it would be
    // copied out of the page cache twice.
    auto held = [&]() -> Entry* {
      for (Entry& e : entries_)
        if (e.index == index && e.state != State::Empty) return &e;
      return nullptr;
    };
    Entry* e = held();
    while (e && e->state == State::Reading) {
      read_.wait(lock);
      e = held();
    }
    if (e) {
      whole = e->state == State::Ready;
      if (whole) std::swap(e->buffer, into);
      e->state = State::Empty;
    }
    // Moved in the same hold of the lock as the take: the worker never sees
    // this block wanted and unheld, so it is not read twice. A step back by
    // less than the window is a check looking at a block the scan has
    // passed, whose neighbours the caller holds: the window stays ahead.
    if (from_ == UINT64_MAX || index + 1 > from_ || from_ - (index + 1) > entries_.size()) from_ = index + 1;
    // A sleeping worker is woken for a few blocks at once, not for each:
    // every wake-up costs both cores a call into the system.
    wake = waiting_ && free() >= (entries_.size() + 1) / 2;
  }
  if (wake) wanted_.notify_one();
  return whole;
}

bool ReadAhead::ready(uint64_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.state == State::Ready && e.index == index; });
}

// What the scan has gone past, or jumped away from, is wanted less than what
// lies ahead of it: its entry may be read into.
bool ReadAhead::stale(const Entry& e) const {
  return (e.state == State::Ready || e.state == State::Refused) &&
         (e.index < from_ || e.index - from_ >= entries_.size());
}

size_t ReadAhead::free() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [&](const Entry& e) { return e.state == State::Empty || stale(e); }));
}

bool ReadAhead::pick(Entry** entry, uint64_t* index) {
  if (from_ == UINT64_MAX) return false;
  const uint64_t to = from_ + entries_.size();
  // An empty entry, else one whose block the scan has gone past or jumped
  // away from, the lowest first: kept until its place is needed, since the
  // scan comes back a block now and then (a check that looked ahead of it).
  Entry* empty = nullptr;
  for (Entry& e : entries_) {
    if (e.state == State::Empty) {
      empty = &e;
      break;
    }
    if (stale(e) && (!empty || e.index < empty->index)) empty = &e;
  }
  if (!empty) return false;
  for (uint64_t i = from_; i < to && i * blockBytes_ < size_; ++i) {
    if (std::none_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.state != State::Empty && e.index == i; })) {
      *entry = empty;
      *index = i;
      return true;
    }
  }
  return false;
}

void ReadAhead::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Entry* e = nullptr;
    uint64_t index = 0;
    while (!stop_ && (declines_ || !pick(&e, &index))) {
      waiting_ = true;
      wanted_.wait(lock);
      waiting_ = false;
    }
    if (stop_) return;
    e->state = State::Reading;
    e->index = index;
    BlockBuffer buffer = e->buffer;
    lock.unlock();
    const bool whole = readWhole(buffer, index);
    lock.lock();
    e->buffer = buffer;
    e->state = whole ? State::Ready : State::Refused;
    read_.notify_one();
  }
}

bool ReadAhead::readWhole(BlockBuffer& buffer, uint64_t index) {
  const uint64_t start = index * blockBytes_;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(blockBytes_, size_ - start));
  if (!toolio::InPageCache(fd_, start, start + want)) return false;
  buffer.map(blockBytes_);
  ssize_t got;
  if (call_) {
    got = call_(fd_, buffer.data, want, static_cast<off_t>(start));
  } else {
    // A page dropped since the question fails the read or stops it short,
    // and the caller reads the block.
    got = toolio::ReadCachedOnly(fd_, buffer.data, want, start);
  }
  // Where the system cannot read from the cache alone (tmpfs, FUSE), nothing
  // more is read here: a plain read would wait for the device, beside the
  // caller's careful reads. Every block is the caller's, as without this.
  if (got < 0 && errno == EOPNOTSUPP) declines_ = true;
  return got == static_cast<ssize_t>(want);
}

}  // namespace delvescan
