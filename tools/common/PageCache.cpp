#include "tools/common/PageCache.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace toolio {

bool InPageCache(int fd, uint64_t from, uint64_t to) {
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0 || from >= to) return false;
  const uint64_t page = static_cast<uint64_t>(pageSize);
  const uint64_t start = from / page * page;
  const size_t length = static_cast<size_t>(to - start);
  // A mapping is only looked at, never touched: no page is read for it.
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  if (map == MAP_FAILED) return false;
  std::vector<unsigned char> resident((length + page - 1) / page);
  bool all = ::mincore(map, length, resident.data()) == 0;
  for (size_t i = 0; all && i < resident.size(); ++i) all = (resident[i] & 1) != 0;
  ::munmap(map, length);
  return all;
}

}  // namespace toolio
