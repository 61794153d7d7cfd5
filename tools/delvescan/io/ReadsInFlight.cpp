#include "tools/delvescan/io/ReadsInFlight.h"

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

namespace delvescan {

static_assert(std::is_same_v<aio_context_t, unsigned long>);

ReadsInFlight::ReadsInFlight(int fd, uint64_t size, size_t blockBytes, std::vector<BlockBuffer> spares)
    : size_(size), blockBytes_(blockBytes) {
  entries_.resize(spares.size());
  for (size_t i = 0; i < spares.size(); ++i) entries_[i].buffer = spares[i];
  // The same open file again, not the path: nothing can be swapped in between.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  fd_ = ::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "no reads around the page cache");
  if (entries_.empty() || ::syscall(SYS_io_setup, static_cast<unsigned>(entries_.size()), &context_) != 0) {
    const int error = entries_.empty() ? EINVAL : errno;
    ::close(fd_);
    throw std::system_error(error, std::generic_category(), "no reads in flight");
  }
}

ReadsInFlight::~ReadsInFlight() {
  // Waits for every read still in flight before the buffers go back.
  ::syscall(SYS_io_destroy, context_);
  ::close(fd_);
}

void ReadsInFlight::collect(bool wait) {
  io_event events[16];
  timespec now{};  // no wait
  for (;;) {
    const long got = ::syscall(SYS_io_getevents, context_, wait ? 1L : 0L, 16L, events, wait ? nullptr : &now);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    const auto answered = std::chrono::steady_clock::now();
    for (long i = 0; i < got; ++i) {
      Entry& e = entries_[events[i].data];
      e.state = State::Done;
      e.result = events[i].res;
      e.seconds = std::chrono::duration<double>(answered - e.asked).count();
      --inFlight_;
    }
    if (got < 16) return;
    wait = false;
  }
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
      ++untaken_;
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
    if (!e) return;
    e->buffer.map(blockBytes_);
    iocb request{};
    request.aio_data = static_cast<uint64_t>(e - entries_.data());
    request.aio_lio_opcode = IOCB_CMD_PREAD;
    request.aio_fildes = static_cast<uint32_t>(fd_);
    request.aio_buf = reinterpret_cast<uint64_t>(e->buffer.data);
    request.aio_nbytes = blockBytes_;
    request.aio_offset = static_cast<int64_t>(i * blockBytes_);
    // One request a call: the system joins requests asked for together into
    // one to the device, and a bad sector would then fail every block of it.
    iocb* one[] = {&request};
    e->asked = std::chrono::steady_clock::now();
    long made;
    do {
      made = ::syscall(SYS_io_submit, context_, 1L, one);
    } while (made < 0 && errno == EINTR);
    if (made != 1) {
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
  while (held->state == State::InFlight) collect(true);
  Taken taken;
  if (held->result == static_cast<int64_t>(blockBytes_)) {
    std::swap(held->buffer, into);
    taken.kind = Taken::Kind::Read;
  } else if (held->result < 0 && held->result != -EINVAL) {
    taken.kind = Taken::Kind::Failed;
    taken.error = static_cast<int>(-held->result);
    taken.seconds = held->seconds;
  } else if (held->result < 0) {
    refused_ = true;  // a read the system does not make this way
  }
  release(*held);
  return taken;
}

}  // namespace delvescan
