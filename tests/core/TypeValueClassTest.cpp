/*
 * Checks the property bag and its serial form. A bag has a name and an ordered list of key/value
 * pairs; SetProperty changes the pair whose key matches or adds one at the end, SetPrefs writes
 * name and pairs as length-prefixed fields, and GetPrefs replaces the bag's contents with what it
 * reads. Damaged input must still give a definite result, and a subclass that edits the arrays
 * itself has to keep look-ups right.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/StringRoutines.h"
#include "core/TypeValueClass.h"

using gKestrelmoorGlobals1::Prefs_MakeLine;
using gKestrelmoorGlobals1::Str_MakeLong;

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::vector<std::pair<std::string, std::string>> Pairs(const gTypeValueClass& bag) {
  std::vector<std::pair<std::string, std::string>> out;
  // GetPropertyCount gives the last index, -1 for an empty bag, so the loop includes that index
  // and makes no pass over an empty bag.
  for (int32_t i = 0; i <= bag.GetPropertyCount(); ++i) {
    String k, v;
    bag.GetPropertyByIndex(i, k, v);
    out.emplace_back(k.bytes(), v.bytes());
  }
  return out;
}

}  // namespace

TEST(TypeValueClass, EmptyBag) {
  gTypeValueClass bag("disk0");
  EXPECT_EQ(bag.GetPropertyCount(), -1);
  EXPECT_EQ(bag.GetProperty("Size").bytes(), "");
  String key = "k0", value = "v0";
  // An index just past the last pair leaves both arguments as they were, so k0 and v0 survive; a
  // negative index throws instead.
  bag.GetPropertyByIndex(0, key, value);
  EXPECT_EQ(key.bytes(), "k0");
  EXPECT_EQ(value.bytes(), "v0");
  EXPECT_EQ(bag.SetPrefs().bytes(), bytes({0, 0, 0, 5}) + "disk0");
  EXPECT_EQ(gTypeValueClass().name.bytes(), "");
  EXPECT_EQ(gTypeValueClass(" padded ").name.bytes(), " padded ");  // the name is kept as given
}

TEST(TypeValueClass, KeysAreUniqueIgnoringCaseAndKeepTheirFirstSpelling) {
  gTypeValueClass bag("disk0");
  bag.SetProperty("Size", "1");
  bag.SetProperty("size", "2");
  bag.SetProperty("Content", "");
  bag.SetProperty("MOUNTED", "true");
  bag.SetProperty("content", "Apple_HFS");
  EXPECT_EQ(bag.GetPropertyCount(), 2);
  EXPECT_EQ(Pairs(bag), (std::vector<std::pair<std::string, std::string>>{
                            {"Size", "2"}, {"Content", "Apple_HFS"}, {"MOUNTED", "true"}}));
  EXPECT_EQ(bag.GetProperty("SIZE").bytes(), "2");
  EXPECT_EQ(bag.GetProperty("mounted").bytes(), "true");

  bag.SetProperty("Empty", "");  // an empty value is a pair like any other
  EXPECT_EQ(bag.GetPropertyCount(), 3);
  EXPECT_EQ(bag.GetProperty("Empty").bytes(), "");

  // Only ASCII letters fold: "É" and "é" are different keys.
  bag.SetProperty("\xC3\xA9", "small");
  // The two letters differ only in their second byte, 89 against A9. With Size, Content, MOUNTED
  // and Empty they make six pairs, so the last index is 5.
  bag.SetProperty("\xC3\x89", "capital");
  EXPECT_EQ(bag.GetProperty("\xC3\xA9").bytes(), "small");
  EXPECT_EQ(bag.GetPropertyCount(), 5);

  String k, v;
  EXPECT_THROW(bag.GetPropertyByIndex(-1, k, v), std::out_of_range);
}

TEST(TypeValueClass, ManyKeysKeepTheirOrderAndValues) {
  gTypeValueClass bag("big");
  for (int i = 0; i < 500; ++i) bag.SetProperty("Key" + std::to_string(i), std::to_string(i));
  // These writes differ from the stored keys only in case, so they must land on existing pairs and
  // leave the last index at 499.
  for (int i = 0; i < 500; i += 2) bag.SetProperty("KEY" + std::to_string(i), "even");
  ASSERT_EQ(bag.GetPropertyCount(), 499);
  for (int i = 0; i < 500; ++i) {
    String k, v;
    bag.GetPropertyByIndex(i, k, v);
    EXPECT_EQ(k.bytes(), "Key" + std::to_string(i));
    EXPECT_EQ(v.bytes(), i % 2 ? std::to_string(i) : "even");
    EXPECT_EQ(bag.GetProperty("key" + std::to_string(i)).bytes(), v.bytes());
  }
}

TEST(TypeValueClass, SerialFormLayout) {
  gTypeValueClass bag("ab");
  bag.SetProperty("k", "");
  // The name takes 4 + 2 bytes, the key 4 + 1 and the empty value 4 + 0, which makes 15; no field
  // holds the number of pairs.
  EXPECT_EQ(bag.SetPrefs().bytes(), bytes({0, 0, 0, 2, 'a', 'b', 0, 0, 0, 1, 'k', 0, 0, 0, 0}));
  EXPECT_EQ(bag.SetPrefs().encoding(), TextEncoding::None);
}

TEST(TypeValueClass, SerialFormRoundTrips) {
  std::string binary;
  for (int b = 255; b >= 0; --b) binary += static_cast<char>(b);
  const std::vector<std::vector<std::pair<std::string, std::string>>> contents = {
      {},
      {{"", ""}},
      {{"", "no key"}, {"no value", ""}},
      {{"IconImage", binary + binary + binary}, {"Size", "250059350016"}, {"Drive Title", "My \"Disk\"\r"}},
  };
  for (const auto& pairs : contents) {
    gTypeValueClass bag("disk1s2");
    for (const auto& [k, v] : pairs) bag.SetProperty(String::FromBytes(k), String::FromBytes(v));
    gTypeValueClass copy("old name");
    // This pair and the old name must be gone after GetPrefs, which does not merge into what the
    // bag held.
    copy.SetProperty("stale", "gone");
    copy.GetPrefs(bag.SetPrefs());
    EXPECT_EQ(copy.name.bytes(), "disk1s2");
    EXPECT_EQ(Pairs(copy), pairs);
    EXPECT_EQ(copy.GetProperty("stale").bytes(), "");
  }

  gTypeValueClass cleared("x");
  cleared.SetProperty("a", "1");
  cleared.GetPrefs("");
  EXPECT_EQ(cleared.name.bytes(), "");
  EXPECT_EQ(cleared.GetPropertyCount(), -1);
}

TEST(TypeValueClass, ReadsDamagedSerialFormsWithoutOverrunning) {
  const std::string head = Str_MakeLong(1).bytes() + "n";
  using P = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    std::string data;
    std::string name;
    P pairs;
  };
  // A length larger than what is left takes the rest: 100 with three bytes remaining gives "abc".
  // A single byte after the last pair is dropped, but two bytes are enough to start another pair,
  // here with an empty key and value because nothing follows them.
  const Case cases[] = {
      {"a key twice stays twice", head + Prefs_MakeLine("a", "1").bytes() + Prefs_MakeLine("A", "2").bytes(), "n",
       P{{"a", "1"}, {"A", "2"}}},
      {"a value that runs past the end takes the rest",
       head + Str_MakeLong(1).bytes() + "k" + Str_MakeLong(100).bytes() + "abc", "n", P{{"k", "abc"}}},
      {"a key that runs past the end ends the parse", head + Str_MakeLong(0xFFFFFFFFu).bytes() + "key", "n",
       P{{"key", ""}}},
      {"one byte after the last pair is ignored", head + Prefs_MakeLine("k", "v").bytes() + "Z", "n", P{{"k", "v"}}},
      {"a pair without its value field", head + Str_MakeLong(1).bytes() + "k", "n", P{{"k", ""}}},
      {"a name that runs past the end", Str_MakeLong(50).bytes() + "short", "short", P{}},
      {"a name length cut to two bytes", bytes({0, 3}), "", P{}},
      {"a key length cut to two bytes still makes a pair", head + bytes({0, 1}), "n", P{{"", ""}}},
      {"a cut name length of three bytes reads as 0", bytes({0, 0, 3}), "", P{}},
  };
  for (const Case& c : cases) {
    gTypeValueClass bag;
    bag.GetPrefs(String::FromBytes(c.data));
    EXPECT_EQ(bag.name.bytes(), c.name) << c.what;
    EXPECT_EQ(Pairs(bag), c.pairs) << c.what;
  }

  // With a key listed twice, look-ups and changes go to the first.
  gTypeValueClass twice;
  // GetPrefs keeps pairs as they come, so it can list a key twice, where SetProperty would have
  // changed the first pair.
  twice.GetPrefs(String::FromBytes(head + Prefs_MakeLine("a", "1").bytes() + Prefs_MakeLine("A", "2").bytes()));
  EXPECT_EQ(twice.GetProperty("a").bytes(), "1");
  twice.SetProperty("A", "3");
  EXPECT_EQ(Pairs(twice), (P{{"a", "3"}, {"A", "2"}}));
}

namespace {

// A subclass that edits its arrays directly, as a subclass may.
class RenamingBag : public gTypeValueClass {
 public:
  void RenameKey(int index, const String& newKey) {
    types[index] = newKey;
    // A rename in place leaves the number of pairs as it was, so the bag must be told; otherwise a
    // look-up could still go by the old key.
    KeysChanged();
  }
  void DropLast() {
    // A key and its value share one index, so both arrays must shrink together.
    types.pop_back();
    values.pop_back();
  }
};

}  // namespace

TEST(TypeValueClass, SubclassEditsOfTheArraysAreSeen) {
  RenamingBag bag;
  bag.SetProperty("a", "1");
  bag.SetProperty("b", "2");
  bag.SetProperty("c", "3");
  EXPECT_EQ(bag.GetProperty("b").bytes(), "2");
  bag.RenameKey(1, "B2");
  EXPECT_EQ(bag.GetProperty("b").bytes(), "");
  EXPECT_EQ(bag.GetProperty("b2").bytes(), "2");
  bag.DropLast();  // no notice needed for a shorter bag
  EXPECT_EQ(bag.GetProperty("c").bytes(), "");
  // The key went with the dropped pair, so this adds a new pair at index 2 rather than changing an
  // old one.
  bag.SetProperty("c", "again");
  EXPECT_EQ(bag.GetPropertyCount(), 2);
  EXPECT_EQ(bag.GetProperty("C").bytes(), "again");
}
