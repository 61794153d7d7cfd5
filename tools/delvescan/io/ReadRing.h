#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace delvescan {

// Reads the system makes while the caller works: the caller asks for reads
// and collects their answers later, from its own thread (the system's ring
// of requests and answers shared with the process). Giving a ring back costs
// nothing the caller waits for, unlike the older interface for such reads,
// whose end waits until every processor has passed a quiet point.
class ReadRing {
 public:
  // Room for `depth` reads in flight; usable() is false where the system
  // has no such rings (too old, or refused, as some containers do).
  explicit ReadRing(unsigned depth);
  // The caller waits for the answers of its reads first: until then they
  // write into its memory.
  ~ReadRing();
  ReadRing(const ReadRing&) = delete;
  ReadRing& operator=(const ReadRing&) = delete;

  bool usable() const { return fd_ >= 0; }

  // Asks for n bytes at off of the open file fd into buf; the answer comes
  // with `tag`. False where the request could not be made.
  bool read(int fd, void* buf, size_t n, uint64_t off, uint64_t tag);

  struct Answer {
    uint64_t tag;
    int64_t result;  // the bytes read, or minus the error
  };
  // Hands each answer that has come to `each`, after waiting for at least
  // one when `wait`. False where the system gives none.
  bool collect(bool wait, const std::function<void(const Answer&)>& each);

 private:
  int fd_ = -1;
  void* rings_ = nullptr;  // the requests' and the answers' rings, one mapping
  size_t ringsBytes_ = 0;
  void* requests_ = nullptr;  // the request slots
  size_t requestsBytes_ = 0;
  unsigned *sqHead_ = nullptr, *sqTail_ = nullptr, *sqMask_ = nullptr, *sqArray_ = nullptr;
  unsigned sqEntries_ = 0;
  unsigned *cqHead_ = nullptr, *cqTail_ = nullptr, *cqMask_ = nullptr;
  void* cqes_ = nullptr;
};

}  // namespace delvescan
