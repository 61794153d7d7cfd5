/*
 * Checks the string helpers byte for byte: big-endian numbers and the key/value records built from
 * them, number and byte-count text, padding, and the clean-up of text. Many tests run a table of
 * inputs and expected bytes through one helper, and where the encoding tag is part of the result
 * they check it separately. Number text depends on Qt's default locale, which the whole process
 * shares, so a test that changes it has to set the C locale again before the next test runs.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"

using namespace gKestrelmoorGlobals1;

namespace {

// Takes integers so that zero bytes can be listed plainly; a string literal turned into a
// std::string would end at its first zero byte.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Number formatting follows the user's locale; these tests read English.
struct EnglishLocale {
  // setDefault acts on the whole process, so the object must live until the test's last formatting
  // call. The destructor sets the C locale, not the one found here, so nested objects would not
  // restore the outer one.
  EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~EnglishLocale() { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST(BigEndian, WritesAndReadsUnsignedValues) {
  // 258 is 1 * 256 + 2, so the high byte 1 comes before the low byte 2, with zeros filling the
  // front up to four or eight bytes.
  EXPECT_EQ(Str_MakeLong(258).bytes(), bytes({0, 0, 1, 2}));
  EXPECT_EQ(Str_MakeLongLong(258).bytes(), bytes({0, 0, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(Str_MakeLong(0xFFFFFFFFu).bytes(), bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Str_MakeLong(1).encoding(), TextEncoding::None);
  EXPECT_EQ(Str_MakeLongLong(1).encoding(), TextEncoding::None);

  struct Case {
    std::string in;
    uint64_t value;
  };
  const Case cases[] = {
      {bytes({0xFF}), 255},
      {bytes({1, 2}), 258},
      {bytes({0xFF, 0xFE}), 65534},
      {bytes({0, 0, 1, 2}), 258},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4294967295u},  // unsigned, no sign extension
      {bytes({0x80, 0, 0, 0, 0, 0, 0, 1}), 0x8000000000000001ull},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), UINT64_MAX},
      // Any other length reads as 0.
      {"", 0},
      {bytes({1, 2, 3}), 0},
      {bytes({1, 2, 3, 4, 5}), 0},
      {bytes({1, 2, 3, 4, 5, 6, 7}), 0},
      {bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Str_ReturnLong(String::FromBytes(c.in)), c.value) << c.in.size() << " bytes";

  for (uint64_t v :
       std::initializer_list<uint64_t>{0, 1, 258, 4294967295u, 4294967296u, 0x0123456789ABCDEFu, UINT64_MAX})
    EXPECT_EQ(Str_ReturnLong(Str_MakeLongLong(v)), v);
  for (uint32_t v : {0u, 1u, 258u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(Str_ReturnLong(Str_MakeLong(v)), v);
}

TEST(KeyValueRecord, LayoutAndRoundTrip) {
  EXPECT_EQ(Prefs_MakeLine("ab", "xyz").bytes(), bytes({0, 0, 0, 2, 'a', 'b', 0, 0, 0, 3, 'x', 'y', 'z'}));
  EXPECT_EQ(Prefs_MakeLine("", "").bytes(), std::string(8, '\0'));
  EXPECT_EQ(Prefs_MakeLine("ab", "xyz").encoding(), TextEncoding::None);

  // Reading back as the record readers do: length, bytes, length, bytes.
  std::string binary;
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
  // The blob is 512 bytes long and holds zero bytes, so only its length field, here 0, 0, 2, 0,
  // can tell where it ends.
  const std::pair<String, String> records[] = {
      {"gRootPass", ""},
      {"", "value without a key"},
      {"array_start", Str_MakeLongLong(0x0000010000000200ull)},
      {"blob", String::FromBytes(binary + binary)},
  };
  String file;
  for (const auto& [k, v] : records) file += Prefs_MakeLine(k, v);
  // mid counts positions from 1. The first record takes 4 + 9 + 4 + 0 = 17 bytes, so the second
  // begins at 18, and after the last record pos must stand one past the final byte.
  int64_t pos = 1;
  for (const auto& [k, v] : records) {
    const int64_t keyLength = static_cast<int64_t>(Str_ReturnLong(file.mid(pos, 4)));
    const String key = file.mid(pos + 4, keyLength);
    pos += 4 + keyLength;
    const int64_t valueLength = static_cast<int64_t>(Str_ReturnLong(file.mid(pos, 4)));
    const String value = file.mid(pos + 4, valueLength);
    pos += 4 + valueLength;
    EXPECT_EQ(key.bytes(), k.bytes());
    EXPECT_EQ(value.bytes(), v.bytes());
  }
  EXPECT_EQ(pos, file.len() + 1);
}

TEST(BooleanText, OnlyTrueInAnyCaseIsTrue) {
  EXPECT_EQ(Str_MakeBoolean(true).bytes(), "true");
  EXPECT_EQ(Str_MakeBoolean(false).bytes(), "false");
  for (const char* t : {"true", "TRUE", "True", "tRuE"}) EXPECT_TRUE(Str_ReturnBoolean(t)) << t;
  for (const char* t : {"false", "yes", "1", "", " true", "true ", "truex"}) EXPECT_FALSE(Str_ReturnBoolean(t)) << t;
}

// Width counts bytes, not characters. Filling "ab" to 6 with 0xE9 leaves 4 bytes, room for two
// whole two-byte characters; filling to 5 leaves 3, so the second one loses its last byte. A width
// of 0 or less gives an empty text.
TEST(Pad, CutsOrFillsToExactlyWidthBytes) {
  struct Case {
    const char* text;
    int32_t width;
    int32_t code;
    std::string result;
  };
  const Case cases[] = {
      {"abc", 5, '0', "abc00"},
      {"abcdef", 4, '0', "abcd"},
      {"abc", 3, '0', "abc"},
      {"abc", 0, '0', ""},
      {"", 0, '0', ""},
      {"", 5, '0', "00000"},  // the category flags are built this way
      {"", 1000, ' ', std::string(1000, ' ')},
      {"x", -3, '0', ""},
      {"ab", 6, 0xE9, "ab\xC3\xA9\xC3\xA9"},  // a code above 127 fills with its UTF-8 bytes
      {"ab", 5, 0xE9, "ab\xC3\xA9\xC3"},      // ... and the cut may split one
  };
  for (const Case& c : cases) EXPECT_EQ(Str_Pad(c.text, c.width, c.code).bytes(), c.result) << c.text << "/" << c.width;
}

TEST(NumberMasks, FormatsAsTheMasksSay) {
  EnglishLocale english;
  struct Case {
    double value;
    const char* mask;
    const char* result;
  };
  // After the point, a "0" is a fixed digit and a "#" is dropped when it would end the number with
  // a zero: 2 gives "2" with ",#.###", but 5120 gives "5,120.00" with ",#.00". The sign is settled
  // after rounding, so -0.04 becomes 0.0 without a minus.
  const Case cases[] = {
      {0, "#", "0"},
      {1234, "#", "1234"},
      {1234.5, "#", "1235"},  // half away from zero
      {-1234.5, "#", "-1235"},
      {2.5, "#", "3"},
      {0.4, "#", "0"},
      {-0.4, "#", "0"},  // no "-0"
      {1234567, ",#", "1,234,567"},
      {999, ",#", "999"},
      {-1234567, ",#", "-1,234,567"},
      {0, ",#", "0"},
      {1.5, ",#.0", "1.5"},
      {0.05, ",#.0", "0.1"},
      {0.25, ",#.0", "0.3"},  // an exact tie rounds away from zero, not to even
      {0.125, ",#.00", "0.13"},
      {1023.99999, ",#.0", "1,024.0"},
      {5120, ",#.00", "5,120.00"},
      {-0.04, ",#.0", "0.0"},
      {1234.5, ",#.###", "1,234.5"},
      {2.5, ",#.###", "2.5"},
      {2, ",#.###", "2"},
      {1.23456, ",#.###", "1.235"},
      {0.0001, ",#.###", "0"},
      {7, "00", "07"},
      {0, "00", "00"},
      {150, "00", "150"},  // at least two digits, never cut
      {59.6, "00", "60"},
      {9007199254740993.0, "#", "9007199254740992"},  // the double's own value, in full
      {1e20, ",#", "100,000,000,000,000,000,000"},
      {42, "(#)", "(42)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str_Num(c.value, c.mask).bytes(), c.result) << c.value << " " << c.mask;
  EXPECT_EQ(Str_Format(1234).bytes(), "1234");
  EXPECT_EQ(Str_Format(1234.5, ",#.###").bytes(), "1,234.5");
  EXPECT_EQ(Str_Num(std::nan(""), ",#").bytes(), "NAN");
}

TEST(NumberMasks, WholeNumbersStayExact) {
  EnglishLocale english;
  EXPECT_EQ(Str_Num(uint64_t{0}).bytes(), "0");  // argument lines write offsets with it: never ""
  EXPECT_EQ(Str_Num(0).bytes(), "0");
  // This is 2^53 + 1, which a double cannot hold; a detour through double would print a last digit
  // of 2, as the table of doubles above shows.
  EXPECT_EQ(Str_Num(uint64_t{9007199254740993ull}).bytes(), "9007199254740993");  // above 2^53
  EXPECT_EQ(Str_Num(UINT64_MAX).bytes(), "18446744073709551615");
  // The magnitude is one more than INT64_MAX, so negating the value as an int64_t would overflow.
  EXPECT_EQ(Str_Num(INT64_MIN).bytes(), "-9223372036854775808");
  EXPECT_EQ(Str_Num(-17).bytes(), "-17");
  EXPECT_EQ(Str_Num(uint64_t{250059350016ull}, ",#").bytes(), "250,059,350,016");
  EXPECT_EQ(Str_Num(size_t{1234}, ",#").bytes(), "1,234");
  EXPECT_EQ(Str_Num(uint64_t{5}, ",#.00").bytes(), "5.00");
  EXPECT_EQ(Str_Num(5, "00").bytes(), "05");
}

TEST(NumberMasks, SeparatorsFollowTheLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The comma and point in a mask only mark where separators go; German puts "." between groups
  // and "," before the decimals.
  EXPECT_EQ(Str_Num(1234567.25, ",#.00").bytes(), "1.234.567,25");
  EXPECT_EQ(Str_Num(uint64_t{1234}).bytes(), "1234");  // "#" has no separators in any locale
  QLocale::setDefault(QLocale::c());
}

TEST(ByteCounts, UnitsAndRounding) {
  EnglishLocale english;
  struct Case {
    double value;
    const char* result;
  };
  // The unit is chosen by size before rounding: 1048575 / 1024 is about 1023.999, still KB, and
  // prints as 1,024.0. The sign does not count, so -2048 is in KB too. GB is the largest unit and
  // has two decimals instead of one.
  const Case cases[] = {
      {0, "0 Bytes"},
      {512, "512 Bytes"},
      {1023, "1,023 Bytes"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {4096, "4.0 KB"},
      {1048575, "1,024.0 KB"},  // the quotient rounds up, the unit stays
      {1048576, "1.0 MB"},
      {209715200, "200.0 MB"},
      {1073741823, "1,024.0 MB"},
      {1073741824, "1.00 GB"},
      {250059350016.0, "232.89 GB"},
      {5.0 * 1024 * 1024 * 1024 * 1024, "5,120.00 GB"},
      {-2048, "-2.0 KB"},
      {-512, "-512 Bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str_FormatByteCount(c.value).bytes(), c.result) << c.value;
  EXPECT_TRUE(Str_FormatByteCount(std::nan("")).endsWith(" GB"));
}

TEST(FilesFoundText, CountReplacesTheZero) {
  EnglishLocale english;
  String text = gKestrelmoorLanguageStrings::kText_FilesFound().replaceAll("0", Str_Num(uint64_t{12345}, ",#"));
  EXPECT_EQ(text.bytes(), "Number of files found: 12,345");
}

TEST(Asciify, ReplacesBytesOutsidePrintableAscii) {
  EXPECT_EQ(Str_Asciify("").bytes(), "");
  // The literal is split before "d" because \xA9d would be read as one hex escape. The 11 counts
  // the bytes, with the two of "é" counted separately.
  EXPECT_EQ(Str_Asciify(String::FromBytes(std::string("a\tb\rc\x7F\x1F \xC3\xA9"
                                                      "d",
                                                      11)))
                .bytes(),
            "a.b.c\x7F. ..d");  // 127 stays; each byte of a UTF-8 "é" becomes a dot
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  String out = Str_Asciify(String::FromBytes(all));
  ASSERT_EQ(out.len(), 256);
  // at counts from 0, unlike mid, so index b holds what became of byte b.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(out.at(b), (b < 32 || b > 127) ? '.' : b) << b;
  EXPECT_EQ(out.encoding(), TextEncoding::None);
}

TEST(Hyphenate, JoinsWhatIsThere) {
  struct Case {
    const char *a, *b, *result;
  };
  for (const Case& c : {Case{"Disk", "Volume", "Disk - Volume"}, Case{"Disk", "", "Disk"}, Case{"", "Volume", "Volume"},
                        Case{"", "", ""}}) {
    String out = Str_Hyphenate(c.a, c.b);
    EXPECT_EQ(out.bytes(), c.result);
    EXPECT_EQ(out.encoding(), TextEncoding::UTF8);
  }
  // The byte FF cannot occur in UTF-8, yet the result is tagged UTF8: the tag is set without
  // regard to the bytes.
  EXPECT_EQ(Str_Hyphenate(String::FromBytes("\xFF"), String::FromBytes("x")).encoding(), TextEncoding::UTF8);
}

TEST(RemoveDoubleSpace, CollapsesRunsAndTrims) {
  EXPECT_EQ(Str_RemoveDoubleSpace("  disk0   HFS  ").bytes(), "disk0 HFS");
  EXPECT_EQ(Str_RemoveDoubleSpace("/dev/disk1s2     976562500   1234  45%").bytes(), "/dev/disk1s2 976562500 1234 45%");
  EXPECT_EQ(Str_RemoveDoubleSpace(std::string(1000, ' ') + "x").bytes(), "x");
  EXPECT_EQ(Str_RemoveDoubleSpace("\ta  b\r").bytes(), "a b");
  EXPECT_EQ(Str_RemoveDoubleSpace("").bytes(), "");
}

TEST(MakeUTF, ChangesOnlyTheTag) {
  String raw = String::FromBytes("\xFF\xFE");
  String tagged = Str_MakeUTF(raw);
  EXPECT_EQ(tagged.bytes(), raw.bytes());
  EXPECT_EQ(tagged.encoding(), TextEncoding::UTF8);
}
