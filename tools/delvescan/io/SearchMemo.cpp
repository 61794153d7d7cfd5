/*
 * Finds where a needle first begins in a range, reading only the gaps that earlier calls left. A
 * call walks up from the start, jumps over covered stretches and hands each gap to the caller's
 * search. What it learns is merged back, so later calls skip it.
 */
#include "tools/delvescan/io/SearchMemo.h"

#include <algorithm>
#include <iterator>

namespace delvescan {

void SearchMemo::Known::cover(uint64_t from, uint64_t to) {
  if (from >= to) return;
  auto it = searched.upper_bound(from);
  if (it != searched.begin() && std::prev(it)->second >= from) {
    --it;
    from = it->first;
    to = std::max(to, it->second);
    it = searched.erase(it);
  }
  // Stretches that merely touch are joined too: with 0-10 and 20-30 held, covering 10-20 leaves
  // one stretch, 0-30.
  while (it != searched.end() && it->first <= to) {
    to = std::max(to, it->second);
    it = searched.erase(it);
  }
  searched.emplace(from, to);
}

std::optional<uint64_t> SearchMemo::first(std::string_view needle, bool caseless, uint64_t from, uint64_t to,
                                          const Search& search) {
  if (from >= to) return std::nullopt;
  std::string key(1, caseless ? 'i' : 'c');
  key.append(needle);
  Known& k = known_[key];
  // Nothing past the first place already known needs reading.
  auto known = k.places.lower_bound(from);
  const uint64_t stop = known == k.places.end() ? to : std::min(to, *known);
  for (uint64_t pos = from; pos < stop;) {
    auto next = k.searched.upper_bound(pos);
    if (next != k.searched.begin() && std::prev(next)->second > pos) {
      pos = std::prev(next)->second;  // searched before
      continue;
    }
    const uint64_t gapEnd = next == k.searched.end() ? stop : std::min(stop, next->first);
    if (auto at = search(pos, gapEnd)) {
      k.places.insert(*at);
      // Covered only through the hit itself: what follows is unread, and marking it would hide
      // later places.
      k.cover(pos, *at + 1);
      return at;
    }
    k.cover(pos, gapEnd);
    pos = gapEnd;
  }
  if (known != k.places.end() && *known < to) return *known;
  return std::nullopt;
}

}  // namespace delvescan
