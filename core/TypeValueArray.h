#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/TypeValueClass.h"

// A list of property bags found by their names (compared ignoring case): the
// type of the shared device list. It holds the bags themselves, not copies, so
// a change made through a returned bag is a change of the listed one.
//
// AddItem never lists two bags of one name: adding a bag whose name is taken
// merges its pairs into the listed bag, which keeps its place, name and
// identity. GetItemCount gives the last index (-1 when empty).
class gTypeValueArray {
 public:
  using Item = std::shared_ptr<gTypeValueClass>;

  virtual ~gTypeValueArray() = default;

  // A null item throws std::invalid_argument and changes nothing.
  virtual void AddItem(const Item& item);
  virtual void RemoveItem(const String& name);
  virtual Item GetItem(const String& name) const;    // null when absent
  virtual Item GetItemByIndex(int32_t index) const;  // null past the end; throws below 0
  virtual int32_t GetItemCount() const;
  virtual void RemoveAllItems();
  virtual void RemoveItemByIndex(int32_t index);  // throws std::out_of_range outside 0..last

 protected:
  std::vector<Item> myarray;

 private:
  // Position of the first item of that name, or -1.
  int64_t IndexOf(const String& name) const;
};
