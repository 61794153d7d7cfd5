#include "tools/common/PageCache.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <vector>

// The system headers of older releases lack the page-cache census call; its
// number is the one every architecture's table shares.
#if !defined(SYS_cachestat) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_cachestat 451
#endif

namespace toolio {
namespace {

// Asks the kernel how many pages of the range it holds, in one call that
// walks the cache's index once: no mapping, no look-up per page. Empty when
// the kernel cannot answer (too old, or the caller may not ask).
std::optional<CacheShare> ShareByCensus(int fd, uint64_t start, uint64_t length, uint64_t page) {
#ifdef SYS_cachestat
  static std::atomic<bool> unavailable{false};
  if (unavailable.load(std::memory_order_relaxed)) return std::nullopt;
  struct Range {
    uint64_t offset, length;
  } range{start, length};
  struct Census {
    uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
  } census{};
  if (::syscall(SYS_cachestat, fd, &range, &census, 0) != 0) {
    if (errno == ENOSYS) unavailable.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  return census.cached == 0                            ? CacheShare::None
         : census.cached >= (length + page - 1) / page ? CacheShare::All
                                                       : CacheShare::Part;
#else
  (void)fd, (void)start, (void)length, (void)page;
  return std::nullopt;
#endif
}

// The same answer from a mapping that is only looked at, never touched: no
// page is read for it.
CacheShare ShareByMapping(int fd, uint64_t start, uint64_t length, uint64_t page) {
  void* map = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  if (map == MAP_FAILED) return CacheShare::None;
  std::vector<unsigned char> resident(static_cast<size_t>((length + page - 1) / page));
  size_t held = 0;
  if (::mincore(map, static_cast<size_t>(length), resident.data()) == 0)
    for (unsigned char r : resident) held += r & 1;
  ::munmap(map, static_cast<size_t>(length));
  return held == 0 ? CacheShare::None : held == resident.size() ? CacheShare::All : CacheShare::Part;
}

}  // namespace

uint64_t PageBytes() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<uint64_t>(page) : 4096;
}

CacheShare PageCacheShare(int fd, uint64_t from, uint64_t to) {
  const uint64_t page = PageBytes();
  if (from >= to || fd < 0) return CacheShare::None;
  const uint64_t start = from / page * page;
  const uint64_t length = to - start;
  if (auto share = ShareByCensus(fd, start, length, page)) return *share;
  return ShareByMapping(fd, start, length, page);
}

bool InPageCache(int fd, uint64_t from, uint64_t to) { return PageCacheShare(fd, from, to) == CacheShare::All; }

ssize_t ReadCachedOnly(int fd, void* buf, size_t n, uint64_t off) {
  iovec v{buf, n};
  ssize_t got;
  do {
    got = ::preadv2(fd, &v, 1, static_cast<off_t>(off), RWF_NOWAIT);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool ReadsCachedOnly(int fd, uint64_t at) {
  unsigned char byte;
  return ReadCachedOnly(fd, &byte, 1, at) >= 0 || errno != EOPNOTSUPP;
}

}  // namespace toolio
