#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/formats/Family.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

// Every kind a built-in family reports has a sample, so the format tests
// exercise each of them; and the list file, keyed by id, can tell them apart.
TEST(FormatTable, EveryBuiltInKindHasASampleAndItsOwnId) {
  std::set<std::string> sampled, ids;
  for (const auto& s : samples::Kinds()) sampled.insert(samples::ReportedKind(s));
  for (const auto& f : BuiltInFormats())
    for (const auto& k : f->info().kinds) {
      EXPECT_TRUE(sampled.count(k.id)) << "no sample of " << k.id;
      EXPECT_TRUE(ids.insert(k.id).second) << "two kinds named " << k.id;
    }
}

// A family that names a kind it does not describe.
class Misnamed : public Family {
 public:
  explicit Misnamed(std::string kindId)
      : Family({"misnamed", {{"one", "One", "one", 0}, {"two", "Two", "two", 0}}, {{"MISN", 0}}, 64, true, "exact"}),
        kindId_(std::move(kindId)) {}
  std::optional<Hit> recognise(FileView&) const override { return Hit{8, kindIndex(kindId_)}; }

 private:
  std::string kindId_;
};

// An unknown kind id is a fault in the family, reported as one, never
// passed off as the family's first kind.
TEST(FormatTable, AnUnknownKindIdIsAnError) {
  for (const char* id : {"two", "three"}) {
    Misnamed family(id);
    Scanner scanner({Target{&family, {{"one", "One", "one", 0, true}, {"two", "Two", "two", 0, true}}}});
    MemorySource src(std::string(100, 'x') + "MISN" + std::string(100, 'x'));
    testing::Collector c;
    ScanRequest rq;
    rq.length = src.size();
    rq.byteByByte = true;
    if (std::string(id) == "two") {
      scanner.scan(src, rq, c);
      ASSERT_EQ(c.found_.size(), 1u);
      EXPECT_EQ(c.found_[0].kind, "two");
    } else {
      EXPECT_THROW(scanner.scan(src, rq, c), std::logic_error);
    }
  }
}

}  // namespace
}  // namespace delvescan
