#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace delvescan {

// What the searches for each needle on one device have found so far, so that
// neighbouring candidates looking ahead for the same marker (an end record, a
// footer, an end identifier) share one pass over the device instead of each
// reading the whole stretch again.
class SearchMemo {
 public:
  // Reads [from, to) for the first place where the needle begins.
  using Search = std::function<std::optional<uint64_t>(uint64_t from, uint64_t to)>;

  // The first place in [from, to) where the needle begins; `search` is asked
  // only about the part of the range that no earlier call has covered.
  std::optional<uint64_t> first(std::string_view needle, bool caseless, uint64_t from, uint64_t to,
                                const Search& search);

 private:
  // For one needle: the stretches searched so far, and every place found in
  // them (a place found lies inside a searched stretch).
  struct Known {
    std::map<uint64_t, uint64_t> searched;  // start -> end, not touching one another
    std::set<uint64_t> places;
    void cover(uint64_t from, uint64_t to);
  };
  std::map<std::string, Known, std::less<>> known_;
};

}  // namespace delvescan
