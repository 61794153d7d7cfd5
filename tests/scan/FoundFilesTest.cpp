/*
 * Checks the store that keeps found files sorted by start while handing out ids for them. Records
 * go in through Add, which reports whether the record was added, refused or already there, and the
 * tests then read them back by id, by iteration in ascending order, or by place counted down from
 * the highest start. Each test builds its own store, so ids, type counts and the count of refusals
 * begin afresh.
 */
#include "scan/FoundFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Outcome = FoundFiles::Outcome;

// One call to Add and the outcome it must have. The sequence matters, since whether an arrival is
// a duplicate depends on those before it.
struct Arrival {
  const char* type;
  uint64_t start;
  const char* source;
  Outcome expected;
};

// The starts and types in the store's order, as "start:type".
std::vector<std::string> Order(const FoundFiles& files) {
  // Iterating the store yields ids, not records, so start and type are looked up for each one.
  std::vector<std::string> order;
  for (RecordId id : files) order.push_back(std::to_string(files.Start(id)) + ":" + files.Type(id).toStdString());
  return order;
}

TEST(FoundFiles, KeepAscendingStartsArrivalOrderForEqualStartsAndNoRepeats) {
  const Arrival arrivals[] = {
      {"JPEG", 5000, "/dev/a", Outcome::Added},      // the first: appended
      {"PNG", 100, "/dev/a", Outcome::Added},        // below every start: first place
      {"PDF", 9000, "/dev/a", Outcome::Added},       // above every start: last place
      {"GIF", 5000, "/dev/a", Outcome::Added},       // equal start, other type: after the JPEG
      {"ZIP", 5000, "/dev/a", Outcome::Added},       // and after both
      {"jpeg", 5000, "/dev/a", Outcome::Duplicate},  // the type differs in case only
      {"JPEG", 5000, "/DEV/A", Outcome::Duplicate},  // the source differs in case only
      {"JPEG", 5000, "/dev/b", Outcome::Added},      // another source: a file of its own
      {"JPEG", 5001, "/dev/a", Outcome::Added},     {"PNG", 100, "/dev/a", Outcome::Duplicate},
      {"PNG", 0, "/dev/a", Outcome::Added},
  };
  FoundFiles files;
  for (const auto& a : arrivals) {
    SCOPED_TRACE(std::string(a.type) + " at " + std::to_string(a.start) + " on " + a.source);
    const size_t before = files.Count();
    // Extension and length are the same for every arrival, so only type, start and source can
    // decide the outcome.
    auto result = files.Add("ext", a.type, a.start, 10, a.source);
    EXPECT_EQ(result.outcome, a.expected);
    EXPECT_EQ(files.Count(), before + (a.expected == Outcome::Added ? 1 : 0));
  }
  // Eleven arrivals leave eight records, as three were duplicates. The second 5000:JPEG is the one
  // from /dev/b, which came after the ZIP and so stands behind it.
  EXPECT_EQ(Order(files), (std::vector<std::string>{"0:PNG", "100:PNG", "5000:JPEG", "5000:GIF", "5000:ZIP",
                                                    "5000:JPEG", "5001:JPEG", "9000:PDF"}));
  // Counting down from the top: 9000 is place 0, 5001 is place 1, and place 2 is the last arrival
  // among the equal starts at 5000.
  EXPECT_EQ(files.Source(files.FromHighest(2)), "/dev/b");
}

TEST(FoundFiles, RecordsKeepTheirOwnValuesAndCaseVariantsShareTheirTypesCount) {
  FoundFiles files;
  auto first = files.Add("jpg", "Jpeg", 4096, 1234, "/dev/sdz1");
  auto second = files.Add("JPG", "JPEG", 8192, 99, "/dev/sdz1");
  auto other = files.Add("png", "PNG", 1, 2, "/dev/sdz1");
  EXPECT_TRUE(first.firstOfType);
  EXPECT_FALSE(second.firstOfType);
  EXPECT_TRUE(other.firstOfType);
  // The key stands for the type without regard to case, so "Jpeg" and "JPEG" share one count of 2,
  // and a lookup by "jPEG" reaches it too.
  EXPECT_EQ(first.typeKey, second.typeKey);
  EXPECT_NE(first.typeKey, other.typeKey);
  EXPECT_EQ(files.TypeCount(first.typeKey), 2u);
  EXPECT_EQ(files.TypeCount(String("jPEG")), 2u);
  EXPECT_EQ(files.TypeCount(String("GIF")), 0u);
  EXPECT_EQ(files.TypeName(second.typeKey).toStdString(), "Jpeg");  // as its first record wrote it

  EXPECT_TRUE(files.Type(second.id).equalsExactly("JPEG"));  // each record keeps its own casing
  EXPECT_TRUE(files.Extension(second.id).equalsExactly("JPG"));
  EXPECT_EQ(files.Start(first.id), 4096u);
  EXPECT_EQ(files.Length(first.id), 1234u);
  EXPECT_EQ(files.Source(first.id), "/dev/sdz1");
  EXPECT_FALSE(files.Done(first.id));
  EXPECT_FALSE(files.Selected(first.id));
  // Each flag is set on a different record, so a flag leaking to the other record, or into the
  // other flag, would show.
  files.SetSelected(first.id, true);
  files.SetDone(second.id, true);
  EXPECT_TRUE(files.Selected(first.id));
  EXPECT_FALSE(files.Done(first.id));
  EXPECT_TRUE(files.Done(second.id));
  files.ClearFlags();
  EXPECT_FALSE(files.Selected(first.id) || files.Done(second.id));
}

TEST(FoundFiles, NamesThatCouldLeaveAFolderOrBreakALineAreRefusedAndCounted) {
  // 255 characters is the longest name accepted; the table tries one more as well.
  const std::string longest(255, 'x');
  const struct {
    std::string text;
    bool usable;
  } names[] = {
      {"", true},
      {"JPEG Image", true},
      {"Bild \xC3\xBC", true},  // UTF-8 stays
      {"v1.2", true},
      {longest, true},
      {longest + "x", false},
      {"a/b", false},
      {"/", false},
      {"..", false},
      {"a..b", false},
      {"a,b", false},
      {"a\rb", false},
      {"a\nb", false},
      {std::string("a\0b", 3), false},
      {"a\tb", false},
      {"a\x7f", false},
  };
  FoundFiles files;
  size_t refused = 0;
  // Every Add gets a new start, so no usable name can come back as a duplicate of an earlier one.
  uint64_t start = 0;
  for (const auto& name : names) {
    SCOPED_TRACE(name.text);
    EXPECT_EQ(FoundFiles::IsUsableName(name.text), name.usable);
    const String text = String::FromBytes(name.text);
    // The rule holds for the type and the extension alike. Each unusable name is therefore refused
    // twice: 11 such names make a count of 22.
    for (bool asType : {true, false}) {
      auto result = asType ? files.Add("bin", text, ++start, 1, "/dev/a") : files.Add(text, "T", ++start, 1, "/dev/a");
      EXPECT_EQ(result.outcome, name.usable ? Outcome::Added : Outcome::Refused);
      if (!name.usable) ++refused;
    }
  }
  EXPECT_EQ(files.RefusedCount(), refused);
}

TEST(FoundFiles, ClearEmptiesEverythingButNeverHandsOutAnIdAgain) {
  FoundFiles files;
  const RecordId old = files.Add("jpg", "JPEG", 10, 1, "/dev/a").id;
  files.Add("x", "a/b", 11, 1, "/dev/a");
  files.Clear();
  EXPECT_TRUE(files.Empty());
  EXPECT_FALSE(files.Has(old));
  EXPECT_EQ(files.TypeCount(String("JPEG")), 0u);
  EXPECT_EQ(files.FromHighest(0), kNoRecord);
  // Clear keeps the count of refusals: the "a/b" turned away before it still counts.
  EXPECT_EQ(files.RefusedCount(), 1u);

  auto again = files.Add("png", "PNG", 10, 1, "/dev/a");
  EXPECT_NE(again.id, old);
  EXPECT_TRUE(again.firstOfType);
  EXPECT_TRUE(files.Has(again.id));
  EXPECT_EQ(files.Type(again.id), "PNG");
}

TEST(FoundFiles, CountsPlacesFromTheHighestStart) {
  FoundFiles files;
  // The starts arrive unsorted, so the places checked below come from the store's order and not
  // from arrival. With five records, place 4 is the lowest and place 5 is already outside.
  for (uint64_t start : {50, 10, 40, 20, 30}) files.Add("e", "T", start, 1, "/dev/a");
  EXPECT_EQ(files.Start(files.FromHighest(0)), 50u);
  EXPECT_EQ(files.Start(files.FromHighest(2)), 30u);
  EXPECT_EQ(files.Start(files.FromHighest(4)), 10u);
  EXPECT_EQ(files.FromHighest(5), kNoRecord);
}

}  // namespace
