/*
 * Feeds command lines to ParseArguments and compares the fields of the Arguments it fills with the
 * expected ones. Its result is empty on success and otherwise holds an error that can be printed.
 * The first test covers lines that must be read, the second lines that must be refused.
 */
#include <gtest/gtest.h>

#include "tools/delvescan/protocol/ArgumentLine.h"

namespace delvescan {
namespace {

// The lines the application writes, and the liberties the protocol allows:
// any order, runs of blanks, values with blanks up to "//".
TEST(ArgumentLine, ReadsTheApplicationsLines) {
  // The four numbers follow the order of this struct, not of the line: the second case writes -b
  // 2048 before -l 512 and -t 99, yet lists 4096, 512, 99, 2048. A 0 or an empty string also
  // stands for an option the line leaves out.
  struct Case {
    const char* line;
    uint64_t offset, length, size, block;
    const char* flags;
    const char* media;
    const char* list;
    const char* custom;
    const char* type;
    const char* out;
  } cases[] = {
      {"-v -o 0 -l 1000 -t 1000 -b 512 -x 000101 -e disk  -a /R es/Delvelist//", 0, 1000, 1000, 512, "000101", "disk",
       "/R es/Delvelist", "", "", ""},
      {"-v -o 4096 -b 2048 -l 512 -x 00010 -e CD  -t 99  -a /R/Delvelist// -c /R/Sigledger//", 4096, 512, 99, 2048,
       "00010", "CD", "/R/Delvelist", "/R/Sigledger", "", ""},
      {"-o 7 -b 512 -l 9 -h JPEG Image// -t 100  -x 11111 -e disk -a /R/Delvelist// -u  -w -s -p /tmp/x "
       "y/789012347891//",
       7, 9, 100, 512, "11111", "disk", "/R/Delvelist", "", "JPEG Image", "/tmp/x y/789012347891"},
      {"   -x 11111    -e disk -a /R/Delvelist//-z", 0, 0, 0, 0, "11111", "disk", "/R/Delvelist", "", "", ""},
  };
  for (const auto& c : cases) {
    Arguments a;
    auto err = ParseArguments(c.line, a);
    ASSERT_FALSE(err) << c.line << ": " << *err;
    EXPECT_EQ(a.offset.value_or(0), c.offset) << c.line;
    EXPECT_EQ(a.length.value_or(0), c.length) << c.line;
    EXPECT_EQ(a.deviceSize.value_or(0), c.size) << c.line;
    EXPECT_EQ(a.blockSize.value_or(0), c.block) << c.line;
    EXPECT_EQ(a.flags, c.flags);
    EXPECT_EQ(a.media, c.media);
    EXPECT_EQ(a.formatList, c.list);
    EXPECT_EQ(a.customFormats, c.custom);
    EXPECT_EQ(a.extractType, c.type);
    EXPECT_EQ(a.outputPath, c.out);
  }
  Arguments src;
  ASSERT_FALSE(ParseArguments("-d /dev/rdisk1s2, copy//", src));
  EXPECT_EQ(src.source, "/dev/rdisk1s2, copy");
}

TEST(ArgumentLine, RefusesWhatItCannotRead) {
  // Flags of four and seven digits are refused, while five and six are read above. The run of
  // nines exceeds the largest 64-bit number, 18446744073709551615.
  for (const char* line : {"-o", "-o abc", "-l 12x", "-x 0101", "-x 0000000", "-x 00a10", "-a /no/terminator", "-q",
                           "-oo 1", "stray -v", "-o 99999999999999999999999"}) {
    Arguments a;
    EXPECT_TRUE(ParseArguments(line, a)) << line;
  }
}

}  // namespace
}  // namespace delvescan
