/*
 * Works out the encoding of untagged text from its bytes alone. GuessJapaneseEncoding takes the
 * first check that fits, so the order of the checks is part of the result.
 * Local_GetUnicodeStringEncoding turns to it only for a string without a tag and uses the system
 * encoding when it finds nothing. The validators step over whole characters and give up at the
 * first one that breaks the pattern.
 */
#include "core/TextEncodings.h"

#include <cstdint>

namespace gKestrelmoorGlobals1 {

namespace {

bool isAscii(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

bool isValidUtf8(const std::string& bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const unsigned char c = bytes[i];
    // extra is the number of bytes that must follow, and code gathers the character's bits: C3 A9
    // starts with 3 and ends as 0xE9.
    int extra;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    // A character cut off by the end of the text makes it invalid, and the test keeps the loop
    // below inside the string.
    if (i + extra >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char t = bytes[i + k];
      if ((t & 0xC0) != 0x80) return false;
      code = (code << 6) | (t & 0x3F);
    }
    // Indexed by extra, this is the smallest code that needs so many following bytes. C0 AF
    // decodes to 0x2F, below 0x80, and is refused as overlong; surrogate codes are refused too.
    static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// ISO-2022-JP is 7-bit and switches character sets with ESC sequences.
bool looksIso2022Jp(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return bytes.find("\x1B$B") != std::string::npos || bytes.find("\x1B$@") != std::string::npos ||
         bytes.find("\x1B(J") != std::string::npos;
}

bool isValidEucJp(const std::string& bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  // k is compared with n first, so a character cut short at the end fails without a read past it.
  auto inRange = [&](size_t k, unsigned lo, unsigned hi) {
    return k < n && static_cast<unsigned char>(bytes[k]) >= lo && static_cast<unsigned char>(bytes[k]) <= hi;
  };
  while (i < n) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      ++i;
    } else if (c == 0x8E) {  // half-width katakana
      if (!inRange(i + 1, 0xA1, 0xDF)) return false;
      i += 2;
    } else if (c == 0x8F) {  // JIS X 0212
      if (!inRange(i + 1, 0xA1, 0xFE) || !inRange(i + 2, 0xA1, 0xFE)) return false;
      i += 3;
    } else if (c >= 0xA1 && c <= 0xFE) {
      if (!inRange(i + 1, 0xA1, 0xFE)) return false;
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

bool isValidShiftJis(const std::string& bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const unsigned char c = bytes[i];
    // A1 to DF are half-width katakana, complete in one byte.
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      ++i;
    } else if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (i + 1 >= n) return false;
      const unsigned char t = bytes[i + 1];
      // A second byte may lie in the ASCII range, so the pair has to be taken together: in 83 5C
      // the 5C is half of a character, not a backslash.
      if (t < 0x40 || t > 0xFC || t == 0x7F) return false;
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

TextEncoding Local_SystemEncoding() { return TextEncoding::UTF8; }

std::optional<TextEncoding> GuessJapaneseEncoding(const std::string& bytes) {
  // This has to come first, because such text is 7-bit and the ASCII test below would turn it
  // away.
  if (looksIso2022Jp(bytes)) return TextEncoding::ISO2022JP;
  // ASCII and UTF-8 text would pass the byte-range checks below too (a UTF-8
  // "é" is two bytes of the EUC-JP range), so they are not called Japanese.
  if (isAscii(bytes) || isValidUtf8(bytes)) return std::nullopt;
  // Some bytes fit both: A4 A2 is one EUC-JP character or two Shift_JIS katakana. EUC-JP is asked
  // first and wins.
  if (isValidEucJp(bytes)) return TextEncoding::EUCJP;
  if (isValidShiftJis(bytes)) return TextEncoding::ShiftJIS;
  return std::nullopt;
}

TextEncoding Local_GetUnicodeStringEncoding(const String& text) {
  if (text.encoding() != TextEncoding::None) return text.encoding();
  if (auto guess = GuessJapaneseEncoding(text.bytes())) return *guess;
  return Local_SystemEncoding();
}

}  // namespace gKestrelmoorGlobals1
