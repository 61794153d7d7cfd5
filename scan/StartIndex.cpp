#include "scan/StartIndex.h"

#include <algorithm>
#include <iterator>

StartIndex::Iterator& StartIndex::Iterator::operator++() {
  if (++at_ == block_->second.size()) {
    ++block_;
    at_ = 0;
  }
  return *this;
}

StartIndex::Iterator& StartIndex::Iterator::operator--() {
  if (at_ == 0) {
    --block_;
    at_ = block_->second.size();
  }
  --at_;
  return *this;
}

StartIndex::Iterator StartIndex::LowerBound(const Entry& entry) const {
  if (blocks_.empty()) return end();
  // The block that would hold the entry: the last one whose first entry is
  // not greater, or the first block.
  auto block = blocks_.upper_bound(entry);
  if (block != blocks_.begin()) --block;
  const auto& entries = block->second;
  const size_t at = static_cast<size_t>(std::lower_bound(entries.begin(), entries.end(), entry) - entries.begin());
  if (at == entries.size()) return Iterator(std::next(block), 0);
  return Iterator(block, at);
}

void StartIndex::Insert(const Entry& entry) {
  ++size_;
  if (blocks_.empty()) {
    std::vector<Entry> first;
    first.reserve(kMaxBlock + 1);
    first.push_back(entry);
    blocks_.emplace(entry, std::move(first));
    return;
  }
  auto block = blocks_.upper_bound(entry);
  if (block != blocks_.begin()) --block;
  std::vector<Entry>& entries = block->second;
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), entry);
  if (entries.front() == entry) {
    // A new lowest entry of all: the first block's key changes with it.
    auto node = blocks_.extract(block);
    node.key() = entry;
    block = blocks_.insert(std::move(node)).position;
  }
  if (block->second.size() <= kMaxBlock) return;
  // Split the full block; a block that only grew at its end (ascending
  // arrivals) keeps most of its entries, so blocks stay full.
  std::vector<Entry>& full = block->second;
  const size_t keep = entry == full.back() ? kMaxBlock : full.size() / 2;
  std::vector<Entry> rest;
  rest.reserve(kMaxBlock + 1);
  rest.assign(full.begin() + static_cast<std::ptrdiff_t>(keep), full.end());
  full.resize(keep);
  blocks_.emplace_hint(std::next(block), rest.front(), std::move(rest));
}

void StartIndex::Clear() {
  blocks_.clear();
  size_ = 0;
}
