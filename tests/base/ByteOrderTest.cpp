/*
 * Checks the fixed-width readers and the variable-length writers against bytes whose order shows
 * in the result. The last input byte has its top bit set, which would expose sign extension.
 */
#include "base/ByteOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BaseByteOrder, ReadsAndWritesBothOrders) {
  const uint8_t b[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};
  EXPECT_EQ(base::ReadBe16(b), 0x0102u);
  EXPECT_EQ(base::ReadLe16(b), 0x0201u);
  EXPECT_EQ(base::ReadBe24(b), 0x010203u);
  EXPECT_EQ(base::ReadBe32(b), 0x01020304u);
  EXPECT_EQ(base::ReadLe32(b), 0x04030201u);
  EXPECT_EQ(base::ReadBe64(b), 0x01020304050607F8ull);
  EXPECT_EQ(base::ReadLe64(b), 0xF807060504030201ull);

  std::string s;
  base::AppendBe(s, 0xA1B2C3, 3);
  base::AppendLe(s, 0xA1B2C3, 3);
  EXPECT_EQ(s, std::string("\xA1\xB2\xC3\xC3\xB2\xA1", 6));
  uint8_t out[8] = {};
  base::WriteLe(out, 0x1122334455667788ull, 8);
  EXPECT_EQ(base::ReadLe64(out), 0x1122334455667788ull);
  base::WriteBe(out, 0xFFFF, 1);  // only the low byte
  EXPECT_EQ(out[0], 0xFF);
  // The little-endian write left 0x77 here, so this shows that a one-byte write stops after
  // out[0].
  EXPECT_EQ(out[1], 0x77);
}

}  // namespace
