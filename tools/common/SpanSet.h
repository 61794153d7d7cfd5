#pragma once

#include <cstdint>
#include <map>

// A set of half-open ranges [from, to) of 64-bit positions, kept merged.
namespace toolio {

class SpanSet {
 public:
  // Adds [from, to); returns how many positions were not in the set before.
  uint64_t add(uint64_t from, uint64_t to);
  bool contains(uint64_t at) const;
  // The first span that overlaps [from, to), as its clipped start and end;
  // false when none does.
  bool firstOverlap(uint64_t from, uint64_t to, uint64_t* spanFrom, uint64_t* spanTo) const;
  // How many blocks of `unit` positions in [from, to) hold a position of the set.
  uint64_t blocksTouched(uint64_t from, uint64_t to, uint64_t unit) const;
  uint64_t size() const { return size_; }
  bool empty() const { return spans_.empty(); }

 private:
  std::map<uint64_t, uint64_t> spans_;  // from -> to
  uint64_t size_ = 0;
};

}  // namespace toolio
