#include "tools/delvescan/io/ReadRing.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace delvescan {
namespace {

// The ring's indexes are shared with the system: read with acquire, written
// with release, so a request is whole before the system sees it and an
// answer is whole before it is read.
unsigned Load(const unsigned* at) { return __atomic_load_n(at, __ATOMIC_ACQUIRE); }
void Store(unsigned* at, unsigned value) { __atomic_store_n(at, value, __ATOMIC_RELEASE); }

int Enter(int fd, unsigned submit, unsigned wait) {
  return static_cast<int>(
      ::syscall(__NR_io_uring_enter, fd, submit, wait, wait ? IORING_ENTER_GETEVENTS : 0u, nullptr, 0));
}

template <typename T>
T* At(void* base, uint32_t offset) {
  return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

}  // namespace

ReadRing::ReadRing(unsigned depth) {
  io_uring_params params{};
  const long fd = ::syscall(__NR_io_uring_setup, depth, &params);
  if (fd < 0) return;
  // Systems that map both rings at once are the ones old enough to read this
  // way (the plain read request came later): the others are left alone.
  if (!(params.features & IORING_FEAT_SINGLE_MMAP)) {
    ::close(static_cast<int>(fd));
    return;
  }
  ringsBytes_ = std::max<size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                 params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
  rings_ = ::mmap(nullptr, ringsBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, static_cast<int>(fd),
                  IORING_OFF_SQ_RING);
  requestsBytes_ = params.sq_entries * sizeof(io_uring_sqe);
  requests_ = ::mmap(nullptr, requestsBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, static_cast<int>(fd),
                     IORING_OFF_SQES);
  if (rings_ == MAP_FAILED || requests_ == MAP_FAILED) {
    if (rings_ != MAP_FAILED) ::munmap(rings_, ringsBytes_);
    if (requests_ != MAP_FAILED) ::munmap(requests_, requestsBytes_);
    rings_ = requests_ = nullptr;
    ::close(static_cast<int>(fd));
    return;
  }
  sqHead_ = At<unsigned>(rings_, params.sq_off.head);
  sqTail_ = At<unsigned>(rings_, params.sq_off.tail);
  sqMask_ = At<unsigned>(rings_, params.sq_off.ring_mask);
  sqArray_ = At<unsigned>(rings_, params.sq_off.array);
  sqEntries_ = params.sq_entries;
  cqHead_ = At<unsigned>(rings_, params.cq_off.head);
  cqTail_ = At<unsigned>(rings_, params.cq_off.tail);
  cqMask_ = At<unsigned>(rings_, params.cq_off.ring_mask);
  cqes_ = At<io_uring_cqe>(rings_, params.cq_off.cqes);
  fd_ = static_cast<int>(fd);
}

ReadRing::~ReadRing() {
  if (fd_ < 0) return;
  ::munmap(requests_, requestsBytes_);
  ::munmap(rings_, ringsBytes_);
  ::close(fd_);
}

bool ReadRing::read(int fd, void* buf, size_t n, uint64_t off, uint64_t tag) {
  if (fd_ < 0) return false;
  const unsigned tail = *sqTail_;  // this process alone moves it
  if (tail - Load(sqHead_) >= sqEntries_) return false;
  const unsigned slot = tail & *sqMask_;
  io_uring_sqe& request = static_cast<io_uring_sqe*>(requests_)[slot];
  std::memset(&request, 0, sizeof request);
  request.opcode = IORING_OP_READ;
  request.fd = fd;
  request.addr = reinterpret_cast<uint64_t>(buf);
  request.len = static_cast<uint32_t>(n);
  request.off = off;
  request.user_data = tag;
  sqArray_[slot] = slot;
  Store(sqTail_, tail + 1);
  int made;
  do {
    made = Enter(fd_, 1, 0);
  } while (made < 0 && errno == EINTR);
  if (made == 1) return true;
  // Not taken: the request is withdrawn, as if never asked for.
  if (Load(sqHead_) == tail) Store(sqTail_, tail);
  return false;
}

bool ReadRing::collect(bool wait, const std::function<void(const Answer&)>& each) {
  if (fd_ < 0) return false;
  for (;;) {
    unsigned head = *cqHead_;  // this process alone moves it
    const unsigned tail = Load(cqTail_);
    if (head != tail) {
      for (; head != tail; ++head) {
        const io_uring_cqe& answer = static_cast<io_uring_cqe*>(cqes_)[head & *cqMask_];
        each(Answer{answer.user_data, answer.res});
      }
      Store(cqHead_, head);
      return true;
    }
    if (!wait) return true;
    if (Enter(fd_, 0, 1) < 0 && errno != EINTR && errno != EAGAIN && errno != EBUSY) return false;
  }
}

}  // namespace delvescan
