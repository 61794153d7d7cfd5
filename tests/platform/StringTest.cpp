/*
 * Checks the byte string type: comparison, cutting, searching, encoding tags, fields, numbers and
 * conversion to and from QString. Equality ignores ASCII case, so the tests use equalsExactly or
 * bytes() where the exact bytes matter.
 */
#include <gtest/gtest.h>

#include <QString>

#include "platform/String.h"

TEST(String, ComparesIgnoringAsciiCaseOnly) {
  EXPECT_EQ(String("NoPasswordSupplied"), String("NoPassWordSupplied"));
  EXPECT_EQ(String("true"), String("True"));
  EXPECT_NE(String("\xC3\xA9"), String("\xC3\x89"));  // é and É: non-ASCII bytes must match exactly
  EXPECT_NE(String("ab"), String("abc"));
  EXPECT_LT(String("Apple"), String("banana"));
}

// Bytes 1 to 6 are h, the two of é, l, l and o, so left(2) cuts é in half and mid(4, 2) gives
// "ll".
TEST(String, CountsAndCutsBytesOneBased) {
  String s("h\xC3\xA9llo");  // é is two bytes
  EXPECT_EQ(s.len(), 6);
  EXPECT_TRUE(s.left(2).equalsExactly(String::FromBytes("h\xC3")));
  EXPECT_TRUE(s.mid(4, 2).equalsExactly(String("ll")));
  EXPECT_TRUE(s.mid(7).empty());
  EXPECT_TRUE(s.right(2).equalsExactly(String("lo")));
  EXPECT_EQ(s.find("L"), 4);
  // Positions start at 1, which leaves 0 free to mean not found; findExact heeds case, so "L" is
  // missing here.
  EXPECT_EQ(s.findExact("L"), 0);
  EXPECT_EQ(s.find("l", 5), 5);
  EXPECT_EQ(s.find("zz"), 0);
}

TEST(String, TaggingKeepsBytes) {
  // The length is given because the first byte is a NUL, which would otherwise end the text at
  // once.
  String raw = String::FromBytes(std::string("\x00\xFF\x01", 3));
  EXPECT_EQ(raw.encoding(), TextEncoding::None);
  String tagged = raw.withEncoding(TextEncoding::UTF8);
  EXPECT_EQ(tagged.encoding(), TextEncoding::UTF8);
  EXPECT_EQ(tagged.bytes(), raw.bytes());
  EXPECT_EQ(String("x").encoding(), TextEncoding::UTF8);
}

TEST(String, FieldsAndReplace) {
  String line("Delvemark,1024,filefound,,jpg");
  EXPECT_EQ(line.countFields(","), 5);
  EXPECT_EQ(line.nthField(",", 3), String("filefound"));
  // Field 4 lies between two adjacent commas and field 9 is past the end; both read as empty, so
  // only countFields tells them apart.
  EXPECT_TRUE(line.nthField(",", 4).empty());
  EXPECT_TRUE(line.nthField(",", 9).empty());
  EXPECT_EQ(String("a  b").replaceAll("  ", " "), String("a b"));
  EXPECT_EQ(String("#kApplication_Name rocks").replaceAll("#KAPPLICATION_NAME", "LQ"), String("LQ rocks"));
  EXPECT_EQ(String(" \t x y \r\n").trim(), String("x y"));
}

TEST(String, NumbersAsDecimalText) {
  struct Case {
    const char* text;
    int64_t value;
  };
  // Leading blanks are skipped and reading stops at the first character that is no digit, so
  // "-17x" gives -17, and text without a number gives 0.
  for (Case c : {Case{"0", 0}, Case{"  42", 42}, Case{"-17x", -17}, Case{"", 0}, Case{"abc", 0},
                 Case{"9223372036854775807", INT64_MAX}}) {
    EXPECT_EQ(String(c.text).toInt64(), c.value) << c.text;
  }
  EXPECT_EQ(String("18446744073709551615").toUInt64(), UINT64_MAX);
  EXPECT_EQ(String::FromUInt(UINT64_MAX).bytes(), "18446744073709551615");
  EXPECT_EQ(String::FromInt(0).bytes(), "0");
  EXPECT_DOUBLE_EQ(String("1.5").toDouble(), 1.5);
  // The text must carry enough digits to read back as the identical double, hence no tolerance.
  EXPECT_EQ(String::FromDouble(0.1).toDouble(), 0.1);
}

TEST(String, QtRoundTrip) {
  String s("caf\xC3\xA9");
  EXPECT_EQ(s.toQString(), QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_TRUE(String::FromQString(s.toQString()).equalsExactly(s));
  EXPECT_EQ(String::FromBytes("\xE9").toQString(), QString(QChar(0xE9)));  // invalid UTF-8 reads as Latin-1
}
