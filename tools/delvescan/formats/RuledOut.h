#pragma once

#include <cstdint>
#include <set>

namespace delvescan {

// Places on the device where a family's check, while it looked at another
// candidate, found that none of the family's files can begin: the later
// local headers of an archive whose walk from an earlier header ended
// without the archive's end. The scan asks the family nothing more there,
// so a remnant costs one walk, not one per header. One per family and scan
// (one device, one thread).
class RuledOut {
 public:
  void add(uint64_t place) { places_.insert(place); }

  // Whether the place was ruled out. Places are asked about in ascending
  // order, so those before it are let go: a long scan keeps few.
  bool contains(uint64_t place) {
    places_.erase(places_.begin(), places_.lower_bound(place));
    return !places_.empty() && *places_.begin() == place;
  }

 private:
  std::set<uint64_t> places_;
};

}  // namespace delvescan
