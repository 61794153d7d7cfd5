#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

// The found files' order: pairs of start and record id, ascending by start
// and, for equal starts, by id (ids grow with arrival, so that is arrival
// order).
//
// The pairs sit in sorted blocks of at most kMaxBlock, found through a map
// keyed by each block's first pair. A look-up is a map search and a binary
// search in one block, O(log n); an insert shifts at most one block's pairs
// and now and then splits a block in two. Next to one tree node per pair this
// needs a fifth of the memory and a fraction of the allocations, and a scan's
// ascending arrivals only ever append to the last block.
class StartIndex {
 public:
  struct Entry {
    uint64_t start;
    uint32_t id;
    bool operator<(const Entry& other) const { return start != other.start ? start < other.start : id < other.id; }
    bool operator==(const Entry& other) const = default;
  };
  static constexpr size_t kMaxBlock = 512;

 private:
  using Blocks = std::map<Entry, std::vector<Entry>>;

 public:
  class Iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;
    Iterator() = default;
    const Entry& operator*() const { return block_->second[at_]; }
    const Entry* operator->() const { return &block_->second[at_]; }
    Iterator& operator++();
    Iterator& operator--();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    Iterator operator--(int) {
      Iterator before = *this;
      --*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return block_ == other.block_ && at_ == other.at_; }

   private:
    friend class StartIndex;
    Iterator(Blocks::const_iterator block, size_t at) : block_(block), at_(at) {}
    Blocks::const_iterator block_;  // end() with at_ 0 is the end
    size_t at_ = 0;
  };

  // Iterators are invalid after Insert and Clear.
  Iterator begin() const { return Iterator(blocks_.begin(), 0); }
  Iterator end() const { return Iterator(blocks_.end(), 0); }
  // The first entry not less than entry.
  Iterator LowerBound(const Entry& entry) const;

  void Insert(const Entry& entry);
  void Clear();
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

 private:
  Blocks blocks_;
  size_t size_ = 0;
};
