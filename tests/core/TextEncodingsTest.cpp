#include <gtest/gtest.h>

#include "core/TextEncodings.h"

using namespace gKestrelmoorGlobals1;

TEST(TextEncodings, TagFirstThenJapaneseGuessThenSystem) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding expected;
  };
  const Case cases[] = {
      {"ASCII", "Macintosh HD", TextEncoding::UTF8},
      {"UTF-8 e acute", "caf\xC3\xA9", TextEncoding::UTF8},
      // "日本語" in each Japanese encoding.
      {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC", TextEncoding::EUCJP},
      {"Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA", TextEncoding::ShiftJIS},
      {"ISO-2022-JP", "\x1B$BF|K\\8l\x1B(B", TextEncoding::ISO2022JP},
      // Latin-1 bytes are no Japanese text: the system's encoding is used.
      {"Latin-1", "caf\xE9", TextEncoding::UTF8},
      {"empty", "", TextEncoding::UTF8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Local_GetUnicodeStringEncoding(String::FromBytes(c.bytes)), c.expected) << c.what;

  // A tag wins over any guess.
  EXPECT_EQ(Local_GetUnicodeStringEncoding(String::FromBytes("\xC6\xFC").withEncoding(TextEncoding::Latin1)),
            TextEncoding::Latin1);
  EXPECT_EQ(Local_GetUnicodeStringEncoding(String("x")), TextEncoding::UTF8);
  EXPECT_EQ(Local_SystemEncoding(), TextEncoding::UTF8);
}

TEST(TextEncodings, CutMultiByteSequencesAreNotTakenForJapanese) {
  EXPECT_EQ(GuessJapaneseEncoding("abc"), std::nullopt);
  EXPECT_EQ(GuessJapaneseEncoding("\x81"), std::nullopt);      // a Shift_JIS lead byte and nothing after it
  EXPECT_EQ(GuessJapaneseEncoding("\x80\x80"), std::nullopt);  // no encoding takes these
  EXPECT_EQ(GuessJapaneseEncoding("\xC6\xFC\xCB"), TextEncoding::ShiftJIS);  // cut EUC-JP, yet whole Shift_JIS kana
}
