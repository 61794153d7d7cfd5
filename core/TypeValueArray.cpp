#include "core/TypeValueArray.h"

#include <stdexcept>

#include "platform/Thread.h"

// Names are public and may be changed through a listed bag at any time, so
// they are not indexed; comparing a few hundred short names is cheap.
int64_t gTypeValueArray::IndexOf(const String& name) const {
  for (size_t i = 0; i < myarray.size(); ++i)
    if (myarray[i]->name == name) return static_cast<int64_t>(i);
  return -1;
}

void gTypeValueArray::AddItem(const Item& item) {
  if (!item) throw std::invalid_argument("gTypeValueArray::AddItem: null item");
  if (!myarray.empty()) Thread::Yield();
  const int64_t at = IndexOf(item->name);
  if (at < 0) {
    myarray.push_back(item);
    return;
  }
  // Merge through the bags' own operations, so that a subclass's versions
  // take part. The listed bag is held here, so it outlives a removal by
  // another thread while this one gives way.
  Item listed = myarray[at];
  for (int32_t j = 0; j <= item->GetPropertyCount(); ++j) {
    String key, value;
    item->GetPropertyByIndex(j, key, value);
    listed->SetProperty(key, value);
    Thread::Yield();
  }
}

void gTypeValueArray::RemoveItem(const String& name) {
  if (myarray.empty()) return;
  Thread::Yield();
  const int64_t at = IndexOf(name);
  if (at >= 0) myarray.erase(myarray.begin() + at);
}

gTypeValueArray::Item gTypeValueArray::GetItem(const String& name) const {
  if (myarray.empty()) return nullptr;
  Thread::Yield();
  const int64_t at = IndexOf(name);
  return at < 0 ? nullptr : myarray[at];
}

gTypeValueArray::Item gTypeValueArray::GetItemByIndex(int32_t index) const {
  if (index < 0) throw std::out_of_range("gTypeValueArray::GetItemByIndex: negative index");
  if (index > GetItemCount()) return nullptr;
  return myarray[index];
}

int32_t gTypeValueArray::GetItemCount() const { return static_cast<int32_t>(myarray.size()) - 1; }

void gTypeValueArray::RemoveAllItems() { myarray.clear(); }

void gTypeValueArray::RemoveItemByIndex(int32_t index) {
  if (index < 0 || index > GetItemCount())
    throw std::out_of_range("gTypeValueArray::RemoveItemByIndex: index outside the list");
  myarray.erase(myarray.begin() + index);
}
