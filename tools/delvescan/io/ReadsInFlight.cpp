#include "tools/delvescan/io/ReadsInFlight.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "tools/common/SourceFile.h"

namespace delvescan {

ReadsInFlight::ReadsInFlight(int fd, uint64_t size, size_t blockBytes, std::vector<BlockBuffer> spares)
    : source_(fd), size_(size), blockBytes_(blockBytes) {
  entries_.resize(spares.size());
  for (size_t i = 0; i < spares.size(); ++i) entries_[i].buffer = spares[i];
}

ReadsInFlight::~ReadsInFlight() {
  // Every read still in flight is waited for before the buffers go back.
  while (inFlight_ > 0)
    if (!collect(true)) break;
  ring_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool ReadsInFlight::setUp() {
  if (ring_) return true;
  if (refused_ || entries_.empty()) return false;
  // The same open file again, not the path: nothing can be swapped in between.
  const std::string self = "/proc/self/fd/" + std::to_string(source_);
  fd_ = ::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY);
  auto ring = std::make_unique<ReadRing>(static_cast<unsigned>(entries_.size()));
  if (fd_ < 0 || !ring->usable()) {
    refused_ = true;
    return false;
  }
  ring_ = std::move(ring);
  return true;
}

bool ReadsInFlight::collect(bool wait) {
  return ring_->collect(wait, [&](const ReadRing::Answer& a) {
    if (a.tag >= entries_.size() || entries_[a.tag].state != State::InFlight) return;  // a request withdrawn
    Entry& e = entries_[a.tag];
    e.state = State::Done;
    e.result = a.result;
    --inFlight_;
  });
}

void ReadsInFlight::release(Entry& e) {
  e.state = State::Empty;
  e.index = UINT64_MAX;
}

ReadsInFlight::Entry* ReadsInFlight::freeEntry(uint64_t from) {
  for (Entry& e : entries_)
    if (e.state == State::Empty) return &e;
  for (Entry& e : entries_) {
    if (e.state == State::Done && (e.index < from || e.index - from >= entries_.size())) {
      release(e);
      return &e;
    }
  }
  return nullptr;
}

void ReadsInFlight::readFrom(uint64_t index, const std::function<bool(uint64_t, size_t)>& may) {
  if (refused_) return;
  if (inFlight_ > 0) collect(false);
  for (uint64_t i = index; i - index < entries_.size() && i < size_ / blockBytes_; ++i) {
    bool held = false;
    for (const Entry& e : entries_) held = held || (e.state != State::Empty && e.index == i);
    if (held || !may(i * blockBytes_, blockBytes_)) continue;
    Entry* e = freeEntry(index);
    if (!e || !setUp()) return;
    e->buffer.map(blockBytes_);
    if (!ring_->read(fd_, e->buffer.data, blockBytes_, i * blockBytes_, static_cast<uint64_t>(e - entries_.data()))) {
      // Not even asked: nothing more is read ahead; the caller reads as it
      // would without this.
      refused_ = true;
      return;
    }
    e->index = i;
    e->state = State::InFlight;
    ++inFlight_;
    ++reads_;
  }
}

ReadsInFlight::Taken ReadsInFlight::take(uint64_t index, BlockBuffer& into) {
  Entry* held = nullptr;
  for (Entry& e : entries_)
    if (e.state != State::Empty && e.index == index) held = &e;
  if (!held) return {};
  while (held->state == State::InFlight)
    if (!collect(true)) {
      // No answer can be had: the block is the caller's, and nothing more
      // is read ahead.
      refused_ = true;
      return {};
    }
  Taken taken;
  if (held->result == static_cast<int64_t>(blockBytes_)) {
    std::swap(held->buffer, into);
    taken.kind = Taken::Kind::Read;
  } else if (held->result < 0 && toolio::IsMediaError(static_cast<int>(-held->result))) {
    taken.kind = Taken::Kind::Failed;
    taken.error = static_cast<int>(-held->result);
  } else if (held->result < 0) {
    // Any other error is the caller's to meet with a read of its own (a
    // read the system does not make this way, a device that is gone), and
    // nothing more is read ahead.
    refused_ = true;
  }
  release(*held);
  return taken;
}

}  // namespace delvescan
