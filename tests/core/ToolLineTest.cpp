/*
 * Checks the helpers that take comma-separated lines apart: reading a field as text or as a
 * number, comparing a field or either end of a line, and taking the rest after a given comma.
 * Fields count from 1. A field that is not there reads as empty text and 0, so a caller cannot
 * tell it from an empty one.
 */
#include "core/ToolLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct FieldCase {
  const char* line;
  int n;
  const char* field;
  uint64_t number;
};

TEST(ToolLine, FieldsLieBetweenCommasAndTheLastRunsToTheEnd) {
  // Each row is read both as text and as a number. A minus sign is not a digit, so "-5" gives 0
  // rather than a wrapped-around unsigned value.
  const FieldCase cases[] = {
      {"Delvemark,4096,filefound,512,jpg", 1, "Delvemark", 0},
      {"Delvemark,4096,filefound,512,jpg", 2, "4096", 4096},
      {"Delvemark,4096,filefound,512,jpg", 5, "jpg", 0},
      {"Delvemark,4096,filefound,512,jpg", 6, "", 0},  // past the last comma
      {"Delvemark,0,Finished", 3, "Finished", 0},
      {"a,,c", 2, "", 0},
      {"a,b,", 3, "", 0},
      {"", 1, "", 0},
      {"no commas", 1, "no commas", 0},
      {"no commas", 2, "", 0},
      {"x,12abc,y", 2, "12abc", 12},  // leading digits only
      {"x, 12,y", 2, " 12", 12},      // blanks before the digits are passed over
      {"x, ,y", 2, " ", 0},
      {"x,1 2,y", 2, "1 2", 1},
      {"x,-5,y", 2, "-5", 0},
      {"x,99999999999999999999999,y", 2, "99999999999999999999999", UINT64_MAX},  // too large: the largest
      {"x,18446744073709551615,y", 2, "18446744073709551615", UINT64_MAX},
      {"x,y", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " field " + std::to_string(c.n));
    EXPECT_EQ(ToolLine::Field(c.line, c.n), c.field);
    EXPECT_EQ(ToolLine::FieldNumber(c.line, c.n), c.number);
  }
}

TEST(ToolLine, FieldsCompareIgnoringCaseButTagsByteForByte) {
  EXPECT_TRUE(ToolLine::FieldIs("Delvemark,1,FINISHED", 3, "Finished"));
  EXPECT_FALSE(ToolLine::FieldIs("Delvemark,1,Finished2", 3, "Finished"));
  EXPECT_TRUE(ToolLine::BeginsWith("Delvemark,prompt:", "Delvemark,"));
  EXPECT_FALSE(ToolLine::BeginsWith("delvemark,prompt:", "Delvemark,"));
  EXPECT_FALSE(ToolLine::BeginsWith("Delve", "Delvemark,"));
  EXPECT_TRUE(ToolLine::EndsWith("bash-5.2$ ALLDONE", "ALLDONE"));
  EXPECT_FALSE(ToolLine::EndsWith("DONE", "ALLDONE"));
}

TEST(ToolLine, TheRestAfterACommaKeepsItsOwnCommas) {
  // Nine commas are passed over and the path after them stays whole; Field with n = 10 would stop
  // at "/dev/a".
  EXPECT_EQ(ToolLine::AfterComma("1,2,3,4,5,6,7,8,9,/dev/a,b//", 9), "/dev/a,b//");
  EXPECT_EQ(ToolLine::AfterComma("1,2", 0), "1,2");
  EXPECT_EQ(ToolLine::AfterComma("1,2", 1), "2");
  EXPECT_EQ(ToolLine::AfterComma("1,2", 2), "");
}

}  // namespace
