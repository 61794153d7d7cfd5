/*
 * Keeps disjoint spans in a map keyed by their start, so the only earlier span that can reach a
 * position is the one just before upper_bound. The lookups and add rely on that, and blocksTouched
 * walks the set through firstOverlap.
 */
#include "tools/common/SpanSet.h"

#include <algorithm>
#include <iterator>

namespace toolio {

uint64_t SpanSet::add(uint64_t from, uint64_t to) {
  if (from >= to) return 0;
  const uint64_t before = size_;
  auto it = spans_.upper_bound(from);
  // With >=, a span that merely touches is merged too: [0,10) plus [10,20) becomes [0,20).
  if (it != spans_.begin() && std::prev(it)->second >= from) --it;
  while (it != spans_.end() && it->first <= to) {
    from = std::min(from, it->first);
    to = std::max(to, it->second);
    // Absorbed spans leave size_ before the merged one enters: adding [5,25) to [0,10) and [20,30)
    // takes it from 20 to 30 and returns 10.
    size_ -= it->second - it->first;
    it = spans_.erase(it);
  }
  spans_.emplace(from, to);
  size_ += to - from;
  return size_ - before;
}

bool SpanSet::contains(uint64_t at) const {
  auto it = spans_.upper_bound(at);
  return it != spans_.begin() && std::prev(it)->second > at;
}

bool SpanSet::firstOverlap(uint64_t from, uint64_t to, uint64_t* spanFrom, uint64_t* spanTo) const {
  if (from >= to) return false;
  auto it = spans_.upper_bound(from);
  if (it != spans_.begin() && std::prev(it)->second > from) --it;
  if (it == spans_.end() || it->first >= to) return false;
  *spanFrom = std::max(from, it->first);
  *spanTo = std::min(to, it->second);
  return true;
}

uint64_t SpanSet::blocksTouched(uint64_t from, uint64_t to, uint64_t unit) const {
  if (unit == 0) unit = 1;
  uint64_t count = 0, counted = UINT64_MAX;  // the last block counted
  uint64_t a, b;
  while (firstOverlap(from, to, &a, &b)) {
    uint64_t first = a / unit, last = (b - 1) / unit;
    // Two spans can share a block: with unit 10, [0,5) counts block 0, so [7,12) adds only block
    // 1.
    if (counted != UINT64_MAX && first <= counted) first = counted + 1;
    if (first <= last) count += last - first + 1;
    counted = std::max(counted == UINT64_MAX ? last : counted, last);
    from = b;
  }
  return count;
}

}  // namespace toolio
