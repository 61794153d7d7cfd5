#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TypeValueArray.h"
#include "platform/Thread.h"
#include "tests/support/EventLoopWait.h"

namespace {

using Item = gTypeValueArray::Item;
using P = std::vector<std::pair<std::string, std::string>>;

Item Bag(const char* name, const P& pairs) {
  auto bag = std::make_shared<gTypeValueClass>(name);
  for (const auto& [k, v] : pairs) bag->SetProperty(k, v);
  return bag;
}

P Pairs(const gTypeValueClass& bag) {
  P out;
  for (int32_t i = 0; i <= bag.GetPropertyCount(); ++i) {
    String k, v;
    bag.GetPropertyByIndex(i, k, v);
    out.emplace_back(k.bytes(), v.bytes());
  }
  return out;
}

std::vector<std::string> Names(const gTypeValueArray& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i <= list.GetItemCount(); ++i) out.push_back(list.GetItemByIndex(i)->name.bytes());
  return out;
}

}  // namespace

TEST(TypeValueArray, AddingABagOfATakenNameMergesIntoTheListedOne) {
  gTypeValueArray list;
  Item listed = Bag("DISK0", {{"A", "0"}, {"B", "2"}});
  list.AddItem(listed);
  list.AddItem(Bag("disk1", {{"A", "x"}}));
  Item added = Bag("disk0", {{"A", "1"}, {"C", "3"}});
  list.AddItem(added);

  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItem("disk0"), listed);
  EXPECT_EQ(listed->name.bytes(), "DISK0");
  EXPECT_EQ(Pairs(*listed), (P{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
  EXPECT_EQ(Pairs(*added), (P{{"A", "1"}, {"C", "3"}}));  // the added bag is left as it was
  EXPECT_EQ(Names(list), (std::vector<std::string>{"DISK0", "disk1"}));

  // The same object again changes nothing.
  list.AddItem(listed);
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(Pairs(*listed), (P{{"A", "1"}, {"B", "2"}, {"C", "3"}}));

  // The list holds the bags themselves.
  list.GetItem("DISK1")->SetProperty("Mounted", "true");
  EXPECT_EQ(list.GetItemByIndex(1)->GetProperty("mounted").bytes(), "true");
}

namespace {

// A drive-record-like subclass whose SetProperty keeps a note of each change.
class NotingBag : public gTypeValueClass {
 public:
  using gTypeValueClass::gTypeValueClass;
  std::vector<std::string> notes;
  void SetProperty(const String& key, const String& value) override {
    notes.push_back(key.bytes() + "=" + value.bytes());
    gTypeValueClass::SetProperty(key, value);
  }
};

}  // namespace

TEST(TypeValueArray, MergeGoesThroughTheBagsOwnOperations) {
  gTypeValueArray list;
  auto listed = std::make_shared<NotingBag>("disk2");
  list.AddItem(listed);
  list.AddItem(Bag("Disk2", {{"Size", "100"}, {"Writable", "Yes"}}));
  EXPECT_EQ(listed->notes, (std::vector<std::string>{"Size=100", "Writable=Yes"}));
}

TEST(TypeValueArray, LookupsIndexesAndRemoval) {
  gTypeValueArray list;
  EXPECT_EQ(list.GetItemCount(), -1);
  EXPECT_EQ(list.GetItem("disk0"), nullptr);
  EXPECT_EQ(list.GetItemByIndex(0), nullptr);
  list.RemoveItem("disk0");  // nothing to remove: no effect

  for (const char* n : {"disk0", "disk0s1", "disk0s2"}) list.AddItem(Bag(n, {}));
  EXPECT_EQ(list.GetItemByIndex(list.GetItemCount() + 1), nullptr);
  EXPECT_THROW(list.GetItemByIndex(-1), std::out_of_range);
  EXPECT_THROW(list.RemoveItemByIndex(3), std::out_of_range);
  EXPECT_THROW(list.RemoveItemByIndex(-1), std::out_of_range);
  EXPECT_THROW(list.AddItem(nullptr), std::invalid_argument);
  EXPECT_EQ(list.GetItemCount(), 2);

  list.RemoveItemByIndex(0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"disk0s1", "disk0s2"}));

  // A renamed bag is found by its new name; a second bag of one name made
  // that way is left for a later RemoveItem.
  list.GetItem("disk0s2")->name = "DISK0S1";
  EXPECT_EQ(list.GetItem("disk0s2"), nullptr);
  list.RemoveItem("disk0s1");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"DISK0S1"}));

  list.RemoveAllItems();
  EXPECT_EQ(list.GetItemCount(), -1);
}

TEST(TypeValueArray, ManyBagsStayDistinct) {
  gTypeValueArray list;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 300; ++i)
      list.AddItem(Bag(("disk" + std::to_string(i)).c_str(), {{"Round", std::to_string(round)}}));
  ASSERT_EQ(list.GetItemCount(), 299);
  for (int i = 0; i < 300; ++i) {
    Item bag = list.GetItem(("DISK" + std::to_string(i)).c_str());
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag, list.GetItemByIndex(i));
    EXPECT_EQ(bag->GetProperty("round").bytes(), "1");
  }
}

// Cooperative threads give way inside the merge, parse and serialisation
// loops; another thread that shortens a bag or the list meanwhile must not
// make them read past the end.
TEST(TypeValueArray, MergeAndRemovalInterleavedAcrossThreads) {
  gTypeValueArray list;
  list.AddItem(Bag("disk0", {{"Old", "1"}}));
  list.AddItem(Bag("disk1", {{"Old", "1"}}));
  P many;
  for (int i = 0; i < 200; ++i) many.emplace_back("Key" + std::to_string(i), std::to_string(i));
  Item incoming = Bag("disk0", many);
  Item kept = list.GetItem("disk0");

  bool merged = false, removed = false;
  Thread merger([&] {
    list.AddItem(incoming);
    merged = true;
  });
  Thread remover([&] {
    // Walk the list as callers do, re-reading the last index on each pass,
    // and take the merging bag out of the list halfway through the merge.
    while (kept->GetPropertyCount() < 100) Thread::Yield();
    for (int32_t i = 0; i <= list.GetItemCount(); ++i) {
      Item bag = list.GetItemByIndex(i);
      if (bag && bag->name == String("disk0")) list.RemoveItemByIndex(i--);
      Thread::Yield();
    }
    removed = true;
  });
  merger.Run();
  remover.Run();
  ASSERT_TRUE(WaitFor([&] { return merged && removed; }));

  EXPECT_EQ(Names(list), (std::vector<std::string>{"disk1"}));
  EXPECT_EQ(kept->GetPropertyCount(), 200);  // the merge finished on the bag it held
  EXPECT_EQ(kept->GetProperty("Key199").bytes(), "199");
}

TEST(TypeValueArray, SerialisingWhileAnotherThreadShortensTheBag) {
  gTypeValueClass bag("disk3");
  for (int i = 0; i < 300; ++i) bag.SetProperty("Key" + std::to_string(i), std::string(100, 'v'));
  gTypeValueClass small("small");
  small.SetProperty("Only", "one");
  const String smallForm = small.SetPrefs();

  String written;
  bool wrote = false, shrank = false;
  Thread writer([&] {
    written = bag.SetPrefs();
    wrote = true;
  });
  Thread shrinker([&] {
    for (int i = 0; i < 10; ++i) Thread::Yield();
    bag.GetPrefs(smallForm);
    shrank = true;
  });
  writer.Run();
  shrinker.Run();
  ASSERT_TRUE(WaitFor([&] { return wrote && shrank; }));

  // The writer stopped where the bag ended; what it wrote still parses.
  EXPECT_EQ(bag.GetPropertyCount(), 0);
  gTypeValueClass reread;
  reread.GetPrefs(written);
  EXPECT_EQ(reread.name.bytes(), "disk3");
  EXPECT_GE(reread.GetPropertyCount(), 0);
  EXPECT_LT(reread.GetPropertyCount(), 299);
}
